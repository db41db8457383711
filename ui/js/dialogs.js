// The page's modal surfaces and its two ways of telling the user what
// happened: toasts and error toasts.
import { html } from './html.js';
import { icon } from './icons.js';
import { t } from './i18n.js';

const MAX_TOASTS = 3;
const TOAST_MS = 4500;

// Codes whose text says everything: their toasts offer no technical detail.
const selfExplanatory = new Set([
  'noAccount', 'invalidName', 'busy', 'running', 'loginNotConfigured', 'loginTimeout', 'loginDeclined',
  'sessionExpired', 'noXboxProfile', 'xboxRegion', 'childAccount', 'noMinecraft', 'managed', 'curseForge',
  'imageTooLarge', 'unknownImage', 'invalidSkin', 'cloudNotConfigured',
]);

export const closeDialog = () => document.getElementById('dialog').close();

export function toast(text, { detail = '', error = false } = {}) {
  const stack = document.getElementById('toasts');
  const item = document.createElement('div');
  item.className = error ? 'toast error' : 'toast';
  item.innerHTML = html`<div class="toast-body">
      <p>${text}</p>
      ${detail && html`<details><summary>${t('technical')}</summary><pre>${detail}</pre></details>`}
    </div>
    <button type="button" class="button quiet round" aria-label="${t('dismiss')}">${icon('close')}</button>`.text;
  // Dismissal is wired here, not through the action tables: a toast outlives
  // every redraw and the button belongs to this one toast only.
  item.querySelector('button').addEventListener('click', () => item.remove());
  stack.append(item);
  while (stack.children.length > MAX_TOASTS) stack.firstElementChild.remove();
  // Showing the popover anew lifts the stack above dialogs opened since.
  if (stack.matches(':popover-open')) stack.hidePopover();
  stack.showPopover();
  if (!error) setTimeout(() => item.remove(), TOAST_MS);
}

export const errorCode = (error) =>
  error !== null && typeof error === 'object' && typeof error.code === 'string' ? error.code : null;

// The text and detail an error toast shows for a thrown value.
export function errorMessage(error) {
  const code = errorCode(error);
  const key = `errors.${code}`;
  const found = code !== null && t(key) !== key;
  const text = found ? t(key) : t('errors.unknown');
  let detail = '';
  if (!(code !== null && (selfExplanatory.has(code) || code.startsWith('cloud.')))) {
    if (error?.detail) detail = String(error.detail);
    else if (error instanceof Error) detail = error.message;
    else detail = error !== null && typeof error === 'object' ? JSON.stringify(error) : String(error);
  }
  return { text, detail };
}

export function showError(error) {
  if (errorCode(error) === 'cancelled') return;
  console.error(error);
  const { text, detail } = errorMessage(error);
  toast(text, { detail, error: true });
}

// Asks before something that cannot be undone: false when not accepted, else
// whether the optional box was ticked.
export function confirm({ title, text, action, option = '' }) {
  const dialog = document.getElementById('dialog');
  dialog.returnValue = '';
  dialog.innerHTML = html`<form method="dialog">
    <h2>${title}</h2>
    <p>${text}</p>
    ${option && html`<label class="check"><input type="checkbox" name="option">${option}</label>`}
    <div class="dialog-actions">
      <button type="submit" class="button" value="cancel">${t('cancel')}</button>
      <button type="submit" class="button danger solid" value="accept">${action}</button>
    </div>
  </form>`.text;
  if (!dialog.open) dialog.showModal();
  return new Promise((resolve) => {
    dialog.addEventListener(
      'close',
      () => resolve(dialog.returnValue === 'accept' && { option: Boolean(dialog.querySelector('[name=option]')?.checked) }),
      { once: true },
    );
  });
}
