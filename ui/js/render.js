// Draws the page from the state into its four regions, then gives the user
// back what the redraw took away: the focus, the caret and any form field
// changed but not yet submitted.
import { html, selectorValue } from './html.js';
import { sentence, t } from './i18n.js';
import { icon } from './icons.js';
import { face, jobBar } from './parts.js';
import { activeAccount, isCreator, state } from './state.js';
import { accounts } from './views/accounts.js';
import { captures } from './views/captures.js';
import { creator } from './views/creator.js';
import { home } from './views/home.js';
import { instance } from './views/instance.js';
import { library } from './views/library.js';
import { settings } from './views/settings.js';
import { welcome } from './views/welcome.js';
import { applyTheme } from './theme.js';
import { mountSkin } from './closet.js';
import { setDrawer } from './redraw.js';
import { skins } from './views/skins.js';

export const DONATION_PAGE = 'https://ko-fi.com/mirobelprojects';

export const views = {
  home,
  library,
  instance,
  captures,
  accounts,
  settings,
  creator,
  skins,
};
export const overlays = { welcome };

const MARKS = ['action', 'change', 'input', 'form', 'view', 'id', 'file', 'kind', 'tab', 'slot', 'index', 'code', 'uuid'];

// Choices whose state is their checked mark rather than their value.
const ticks = (element) => element.type === 'checkbox' || element.type === 'radio';

export function elementSelector(element) {
  if (!element || element === document.body) return null;
  const marks = MARKS.filter((key) => element.dataset?.[key])
    .map((key) => `[data-${key}=${selectorValue(element.dataset[key])}]`)
    .join('');
  const name = element.getAttribute?.('name');
  if (!name) return marks || null;
  const named = `${marks}[name=${selectorValue(name)}]${ticks(element) ? `[value=${selectorValue(element.value)}]` : ''}`;
  if (!element.form) return named;
  return `${elementSelector(element.form) ?? 'form'} ${named}`;
}

const defaultValue = (field) =>
  field instanceof HTMLSelectElement
    ? ([...field.options].find((o) => o.defaultSelected) ?? field.options[0])?.value ?? ''
    : field.defaultValue;

const REGIONS = ['window-buttons', 'side', 'view', 'welcome'];

// Focus outside the redrawn regions (in a dialog, say) is left alone: the
// redraw does not touch it, and a look-alike field in the view must not take it.
const redrawnRegion = (element) => REGIONS.find((id) => document.getElementById(id)?.contains(element)) ?? null;

function remember() {
  const focused = document.activeElement;
  const region = redrawnRegion(focused);
  const focus = region && elementSelector(focused);
  const caret = focus && typeof focused.selectionStart === 'number' ? focused.selectionStart : null;
  const drafts = [];
  for (const field of document.querySelectorAll('#view form[data-form] [name]')) {
    const property = ticks(field) ? 'checked' : 'value';
    const changed = property === 'checked' ? field.checked !== field.defaultChecked : field.value !== defaultValue(field);
    if (changed) drafts.push({ selector: elementSelector(field), property, value: field[property] });
  }
  return { region, focus, caret, drafts };
}

function restore({ region, focus, caret, drafts }) {
  for (const { selector, property, value } of drafts) {
    const field = selector && document.querySelector(selector);
    if (field) field[property] = value;
  }
  const target = focus && document.getElementById(region).querySelector(focus);
  if (!target) return;
  target.focus({ preventScroll: true });
  if (caret !== null && typeof target.setSelectionRange === 'function') target.setSelectionRange(caret, caret);
}

export const windowButtons = () =>
  ['minimize', 'maximize', 'close'].map(
    (name) =>
      html`<button type="button" data-action="window-${name}" aria-label="${t(name)}" tabindex="-1">${icon(name)}</button>`,
  );

const navButton = (view, shape, current) =>
  html`<button type="button" class="nav" data-action="go" data-view="${view}" ${view === current && html`aria-current="page"`}>${icon(shape)}<span>${t(view)}</span></button>`;

function updateNotice() {
  if (state.jobs.has('update')) return jobBar('update');
  if (!state.update) return null;
  return html`<button type="button" class="button primary" data-action="install-update">${icon('download')}${sentence('updateTo', state.update)}</button>`;
}

function profileButton(current) {
  const account = activeAccount();
  return html`<button type="button" class="nav profile" data-action="go" data-view="accounts" ${current === 'accounts' && html`aria-current="page"`}>
    ${face(account, 30)}
    <span>${account ? html`<strong>${account.name}</strong>` : html`${t('noAccount')}<small>${t('tapToSignIn')}</small>`}</span>
  </button>`;
}

export function side() {
  const creatorMode = isCreator();
  const { view } = state.route;
  const current = view === 'instance' ? (creatorMode ? 'library' : 'home') : view;
  return html`<nav>
      ${navButton('home', 'home', current)}
      ${creatorMode && [navButton('library', 'library', current), navButton('creator', 'creator', current)]}
      ${navButton('skins', 'skins', current)}
      ${navButton('captures', 'captures', current)}
    </nav>
    <div class="side-end">
      ${updateNotice()}
      <button type="button" class="nav" data-action="open-page" data-address="${DONATION_PAGE}">${icon('donate')}<span>${t('donate')}</span></button>
      ${navButton('settings', 'settings', current)}
      ${profileButton(current)}
      <footer>${t('version', { version: state.version })}<br>${t('credit')}</footer>
    </div>`;
}

// WebKit shows an empty date field as today's date and time greyed out,
// which reads as a date already set: an empty one is marked, and the style
// leaves a marked field blank until it is focused.
export function markEmptyDate(field) {
  if (field instanceof HTMLInputElement && field.type === 'datetime-local') field.toggleAttribute('data-empty', field.value === '');
}

// A redraw replaces only the nodes whose markup changed, so the browser
// restyles and lays out those alone: a list of hundreds of rows that changed
// in one row costs one row.
// What a redraw reset before, it still resets: a field the user changed is
// replaced by a fresh one (a handler holding the old one still reads what the
// user chose, and restore() brings back the drafts), and every field kept
// shows its markup's value.
let parser = null;

const isField = (node) =>
  node instanceof HTMLInputElement || node instanceof HTMLTextAreaElement || node instanceof HTMLSelectElement;

const changedByUser = (field) =>
  ticks(field) ? field.checked !== field.defaultChecked : field.value !== defaultValue(field);

const holdsChangedField = (node) =>
  node.nodeType === Node.ELEMENT_NODE && [...node.querySelectorAll('input, textarea, select')].some(changedByUser);

function settle(field) {
  if (ticks(field)) {
    if (field.checked !== field.defaultChecked) field.checked = field.defaultChecked;
  } else if (field.type !== 'file' && field.value !== defaultValue(field)) {
    field.value = defaultValue(field);
  }
}

const sameElement = (a, b) =>
  a.nodeType === Node.ELEMENT_NODE && b.nodeType === Node.ELEMENT_NODE && a.namespaceURI === b.namespaceURI && a.localName === b.localName;

function takeAttributes(element, from) {
  for (const attribute of [...element.attributes]) {
    if (!from.hasAttributeNS(attribute.namespaceURI, attribute.localName)) element.removeAttributeNode(attribute);
  }
  for (const { namespaceURI, localName, name, value } of from.attributes) {
    if (element.getAttributeNS(namespaceURI, localName) !== value) element.setAttributeNS(namespaceURI, name, value);
  }
}

function morph(target, source) {
  let current = target.firstChild;
  for (const node of [...source.childNodes]) {
    if (!current) {
      target.append(node);
      continue;
    }
    const following = current.nextSibling;
    if (isField(current) && changedByUser(current)) {
      target.replaceChild(node, current);
    } else if (current.isEqualNode(node) && !holdsChangedField(current)) {
      // Kept as it is.
    } else if (current.nodeType === Node.TEXT_NODE && node.nodeType === Node.TEXT_NODE) {
      current.nodeValue = node.nodeValue;
    } else if (sameElement(current, node) && current.localName !== 'canvas') {
      takeAttributes(current, node);
      morph(current, node);
      if (isField(current)) settle(current);
    } else {
      target.replaceChild(node, current);
    }
    current = following;
  }
  while (current) {
    const following = current.nextSibling;
    current.remove();
    current = following;
  }
}

// What each region was last drawn from, and a watch on it: a region whose
// markup is the same, that nothing else changed since and that holds no field
// the user changed is left as it is, without parsing its markup again.
// Changes made in an earlier task reach the watch's callback, not
// takeRecords(), so the callback marks the region; those of this task are
// still queued.
const drawn = new Map();
const touched = new Set();

function unchanged(id, region, text) {
  const last = drawn.get(id);
  if (!last || last.region !== region || last.text !== text || touched.has(id)) return false;
  return last.watch.takeRecords().length === 0 && !holdsChangedField(region);
}

function draw(id, markup) {
  const region = document.getElementById(id);
  if (unchanged(id, region, markup.text)) return;
  parser ??= document.createElement('template');
  parser.innerHTML = markup.text;
  morph(region, parser.content);
  const last = drawn.get(id);
  let watch = last?.region === region ? last.watch : null;
  if (!watch) {
    last?.watch.disconnect();
    watch = new MutationObserver(() => touched.add(id));
    watch.observe(region, { subtree: true, childList: true, attributes: true, characterData: true });
  }
  // The redraw's own changes are not someone else's.
  watch.takeRecords();
  touched.delete(id);
  drawn.set(id, { region, text: markup.text, watch });
}

export function render() {
  const situation = remember();
  draw('window-buttons', html`${windowButtons()}`);
  draw('side', side());
  const view = views[state.route.view];
  if (!view) throw new Error(`no view named ${state.route.view}`);
  draw('view', view(state.route));
  const welcomed = state.settings.welcomed === true;
  draw('welcome', welcomed ? html`` : overlays.welcome(state.welcomeStep));
  document.querySelector('.shell').inert = !welcomed;
  applyTheme();
  mountSkin();
  restore(situation);
  for (const field of document.querySelectorAll('#view input[type="datetime-local"]')) markEmptyDate(field);
}

setDrawer(render);
