// The page's entry: every document-wide listener, then the start-up, which
// always ends by showing the window.
import { actions, addFiles, changes, forms, importFrom, inputs, onFocus } from './actions.js';
import { api, appWindow, listen } from './api.js';
import { repeatedRemoval } from './clicks.js';
import { showError } from './dialogs.js';
import { html } from './html.js';
import { gigabytes, setLanguage, systemLanguage } from './i18n.js';
import { updateJob } from './jobs.js';
import { loadRoute, loadStudio, syncLibrary } from './load.js';
import { dragBanner, zoomBanner } from './look.js';
import { pictureFailed } from './parts.js';
import { markEmptyDate, render, windowButtons } from './render.js';
import { findInstance, isCreator, state } from './state.js';

const SYNC_EVERY = 30_000;

// Start-up milestones, readable by the end-to-end tests through the
// Performance API: whether the window was still hidden when the page began,
// when each step of the start-up ended, and when the page became visible.
performance.mark(`vantorel:start:${document.visibilityState}`);
document.addEventListener('visibilitychange', () => performance.mark(`vantorel:visibility:${document.visibilityState}`));

const warn = (error) => console.warn(error);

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
    if (repeatedRemoval(target?.dataset.action ?? null, event) || !target) return;
    const name = target.dataset.action;
    if (!Object.hasOwn(actions, name)) throw new Error(`no action named ${name}`);
    await actions[name]({ ...target.dataset });
  }),
);

document.addEventListener(
  'submit',
  guarded(async (event) => {
    const form = event.target;
    const name = form.dataset.form;
    if (!name || !Object.hasOwn(forms, name)) return;
    event.preventDefault();
    const button = event.submitter;
    if (button) button.disabled = true;
    try {
      await forms[name](form);
    } finally {
      if (button) button.disabled = false;
    }
  }),
);

// Not guarded: input handlers catch their own asynchronous failures.
document.addEventListener('input', (event) => {
  const target = event.target;
  const name = target.dataset?.input;
  if (name === 'memory') {
    const label = target.parentElement?.querySelector('strong');
    if (label) label.textContent = gigabytes(target.value);
  }
  if (name && Object.hasOwn(inputs, name)) inputs[name](target);
  markEmptyDate(target);
});

document.addEventListener(
  'change',
  guarded(async (event) => {
    const name = event.target.dataset?.change;
    if (name && Object.hasOwn(changes, name)) await changes[name](event.target);
  }),
);

document.addEventListener('contextmenu', (event) => {
  const target = event.target;
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement)) event.preventDefault();
});

// A new name is saved by clicking anywhere else. Escape redraws before the
// timer runs, and a field the redraw removed is never submitted.
document.addEventListener('focusout', (event) => {
  const field = event.target;
  if (!(field instanceof HTMLElement) || !field.classList.contains('name-input')) return;
  setTimeout(() => {
    if (field.isConnected && document.activeElement !== field) field.form?.requestSubmit();
  }, 0);
});

document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape' || state.naming === null) return;
  state.naming = null;
  render();
});

// A picture's failure does not bubble: it is caught on its way down.
document.addEventListener('error', pictureFailed, true);

// The preview's banner moves with the pointer and zooms with the wheel.
document.addEventListener('pointerdown', dragBanner);
document.addEventListener('wheel', zoomBanner, { passive: false });

window.addEventListener('focus', onFocus);
window.addEventListener('online', () => syncLibrary());

function onProgress(event) {
  const { id, ...progress } = event.payload;
  updateJob(id, progress);
}

async function drop(event) {
  const { type, paths = [] } = event.payload;
  document.body.classList.toggle('dropping', type === 'enter' || type === 'over');
  if (type !== 'drop') return;
  // Only the import dialog takes a drop; any other open dialog keeps it out.
  for (const dialog of document.querySelectorAll('dialog[open]')) {
    if (!dialog.querySelector('[data-action="pick-pack"]')) return;
  }
  const { view, id, tab } = state.route;
  const instance = view === 'instance' ? findInstance(id) : null;
  if (!isCreator()) return;
  if (!instance) {
    await importFrom(paths[0]);
  } else if (tab === 'content' && !instance.remote) {
    await addFiles(paths);
  }
}

async function findUpdate() {
  state.update = await api.findUpdate();
  if (state.update !== null) render();
}

async function start() {
  setLanguage(systemLanguage());
  // The window has no system decorations: its buttons stand even when the
  // start-up below fails.
  document.getElementById('window-buttons').innerHTML = html`${windowButtons()}`.text;
  try {
    await listen('progress', onProgress);
    await appWindow.onDragDropEvent(guarded(drop));
    performance.mark('vantorel:listening');
    Object.assign(state, await api.bootstrap());
    performance.mark('vantorel:bootstrap');
    setLanguage(state.settings.language ?? systemLanguage());
    state.albums = await api.albums();
    render();
    performance.mark('vantorel:rendered');
    loadRoute().catch(showError);
    loadStudio().catch(warn);
    findUpdate().catch(warn);
    syncLibrary();
    setInterval(() => {
      if (document.hasFocus()) syncLibrary();
    }, SYNC_EVERY);
  } catch (error) {
    showError(error);
  } finally {
    await appWindow.show().catch(warn);
    performance.mark('vantorel:shown');
  }
}

start();
