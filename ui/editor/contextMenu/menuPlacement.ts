// Where the editor's context menu opens: at the pointer, pulled back inside the window near its edges.
export interface MenuState {
  visible: boolean;
  x: number;
  y: number;
}

export const hiddenMenu: MenuState = { visible: false, x: 0, y: 0 };

const menuWidth = 160;
const menuHeight = 300;
const edgeGap = 20;

export function placeContextMenu(x: number, y: number, windowWidth: number, windowHeight: number): MenuState {
  return {
    visible: true,
    x: x + menuWidth > windowWidth ? windowWidth - menuWidth - edgeGap : x,
    y: y + menuHeight > windowHeight ? windowHeight - menuHeight - edgeGap : y,
  };
}
