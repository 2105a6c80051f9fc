import type { ComponentProps } from 'react';
import { Sidebar } from './Sidebar';
import { Toolbar } from './Toolbar';
import { ViewRouter } from './ViewRouter';
import './ProjectLayout.css';

export function ProjectLayout(toolbar: ComponentProps<typeof Toolbar>) {
  return (
    <div className="project-layout">
      <Sidebar />
      <main className="main-content">
        <Toolbar {...toolbar} />
        <div className="content-area">
          <ViewRouter />
        </div>
      </main>
    </div>
  );
}
