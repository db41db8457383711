// The page's entry: document-wide listeners, then the start-up sequence, which
// always ends by showing the window.
import { api, appWindow, listen } from './api.js';
import { state } from './state.js';
import { render, windowActions } from './render.js';

// Start-up milestones, readable by the end-to-end tests through the
// Performance API: whether the window was still hidden when the page began,
// when the bootstrap answer arrived, and when the page became visible.
performance.mark(`vantorel:start:${document.visibilityState}`);
document.addEventListener('visibilitychange', () => performance.mark(`vantorel:visibility:${document.visibilityState}`));

const actions = { ...windowActions };

function showError(error) {
  if (error && error.code === 'cancelled') return;
  console.error(error);
  const toasts = document.getElementById('toasts');
  const toast = document.createElement('div');
  toast.className = 'toast';
  toast.textContent = typeof error === 'string' ? error : (error && (error.detail || error.message)) || String(error);
  toasts.append(toast);
  if (!toasts.matches(':popover-open')) toasts.showPopover?.();
}

const guarded = (work) => async (event) => {
  try {
    await work(event);
  } catch (error) {
    showError(error);
  }
};

document.addEventListener(
  'click',
  guarded(async (event) => {
    const target = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    const action = target && actions[target.dataset.action];
    if (action) await action({ ...target.dataset });
  }),
);

document.addEventListener('contextmenu', (event) => {
  const target = event.target;
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) event.preventDefault();
});

function drop(event) {
  const { type } = event.payload;
  document.body.classList.toggle('dropping', type === 'enter' || type === 'over');
}

function onProgress(event) {
  // Job bars follow these once the page keeps jobs; until then an event finds no job.
  const { id, ...progress } = event.payload;
  return { id, progress };
}

async function start() {
  try {
    await listen('progress', onProgress);
    await appWindow.onDragDropEvent(guarded(drop));
    Object.assign(state, await api.bootstrap());
    performance.mark('vantorel:bootstrap');
    render();
  } catch (error) {
    showError(error);
  } finally {
    await appWindow.show();
    performance.mark('vantorel:shown');
  }
}

start();
