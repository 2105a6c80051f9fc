// The project file commands the toolbar and the keyboard reach. Opening, saving and exporting are
// filled in by the project-file and export modules; until they are, these do nothing.
export const projectCommands = {
  openProject(): void {},
  saveProject(): void {},
  exportTxt(): void {},
};
