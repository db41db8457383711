// Draws the page from the state into its fixed regions.
import { appWindow } from './api.js';

const windowButtons = [
  { action: 'minimize', label: '\u2013', title: 'Minimizar', run: () => appWindow.minimize() },
  { action: 'maximize', label: '\u25a1', title: 'Maximizar', run: () => appWindow.toggleMaximize() },
  { action: 'close', label: '\u2715', title: 'Cerrar', run: () => appWindow.close() },
];

export const windowActions = Object.fromEntries(windowButtons.map((b) => [`window-${b.action}`, b.run]));

export function render() {
  const area = document.getElementById('window-buttons');
  area.replaceChildren(
    ...windowButtons.map((b) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = b.action;
      button.title = b.title;
      button.textContent = b.label;
      button.dataset.action = `window-${b.action}`;
      return button;
    }),
  );
}
