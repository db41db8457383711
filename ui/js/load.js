// Moving between views and fetching what each view shows. Navigation draws at
// once from the state; answers redraw when they arrive, and only while the
// state still concerns what they were asked for.
import { api } from './api.js';
import { loadCloset } from './closet.js';
import { showError, errorCode, toast } from './dialogs.js';
import { sentence } from './i18n.js';
import { refresh } from './jobs.js';
import { render } from './render.js';
import { findInstance, state } from './state.js';
import { kindsOf } from './views/content.js';
import { tabsOf } from './views/instance.js';

export const quiet = () => {};
const warn = (error) => console.warn(error);

let syncing = false;

export function go(view, id = null, tab = null) {
  const instance = view === 'instance' ? findInstance(id) : null;
  state.naming = null;
  state.route = { view, id, tab: tab ?? (instance ? tabsOf(instance)[0] : null) };
  render();
  document.getElementById('view')?.scrollTo(0, 0);
  loadRoute().catch(showError);
}

export async function loadRoute() {
  refreshAlbums().catch(quiet);
  const { view, id, tab } = state.route;
  if (view === 'creator') return loadStudio();
  if (view === 'skins') return loadCloset();
  if (view !== 'instance') return;
  const instance = findInstance(id);
  if (!instance) return;
  if (tab === 'content') {
    await (instance.remote ? loadRemote(instance) : loadContent(instance));
  } else if (tab === 'publish') {
    await Promise.all([loadStudio(), loadShareable(instance.id)]);
  }
}

export async function saveSettings(changes) {
  state.settings = await api.saveSettings({ ...state.settings, ...changes });
}

export async function refreshAlbums() {
  const albums = await api.albums();
  if (JSON.stringify(albums) === JSON.stringify(state.albums)) return;
  state.albums = albums;
  render();
}

// Each load of the content list supersedes the ones before it: a late answer
// to an earlier load (an identification still running, say) never draws its
// rows over a newer list or over a failure.
let contentLoads = 0;

export async function loadContent(instance) {
  const { content } = state;
  if (content.id !== instance.id) {
    Object.assign(content, { id: instance.id, kind: kindsOf(instance)[0], items: [], updates: {}, search: null });
    // The view was drawn before this reset, with the list of the instance shown before.
    render();
  }
  const load = ++contentLoads;
  const show = (changes) => {
    if (state.content.id !== instance.id || load !== contentLoads) return;
    Object.assign(state.content, changes);
    render();
  };
  let items;
  try {
    items = await api.content(instance.id);
  } catch (error) {
    // A list that cannot be read shows no rows, whichever list was shown before.
    show({ items: [], updates: {} });
    throw error;
  }
  show({ items });
  if (items.length === 0 || load !== contentLoads) return;
  api.identifyContent(instance.id).then((items) => show({ items }), quiet);
  // The page keeps updates as file name -> newer version number.
  const byFile = (list) => Object.fromEntries((list ?? []).map((update) => [update.file, update.version]));
  api.contentUpdates(instance.id).then((list) => show({ updates: byFile(list) }), quiet);
}

// Contents that cannot be read show why in place of the list, never a
// loading state that does not end nor the list of an earlier answer.
async function loadRemote(instance) {
  if (state.remote.id !== instance.id) state.remote = { id: instance.id, contents: null, failure: null };
  let contents = null;
  try {
    contents = await api.remoteContents(instance.id);
  } catch (error) {
    if (state.remote.id !== instance.id) throw error;
    state.remote = { id: instance.id, contents: null, failure: error };
    render();
    throw error;
  }
  if (state.remote.id !== instance.id) return;
  state.remote = { id: instance.id, contents, failure: null };
  render();
}

const withdrawn = new Set(['cloud.notCreator', 'cloud.creatorWithdrawn']);

export async function loadStudio() {
  if (!state.cloudConfigured) return;
  let creator = null;
  try {
    creator = await api.creatorDashboard();
  } catch (error) {
    if (!withdrawn.has(errorCode(error))) throw error;
  }
  state.studio.creator = creator;
  state.studio.loaded = true;
  await keepAccess(creator !== null);
  render();
}

// Gaining creator access switches creator mode on; losing it switches it off.
async function keepAccess(access) {
  if (access === state.settings.creatorAccess) return;
  await saveSettings({ creatorAccess: access, creator: access });
  if (!access && state.route.view === 'creator') state.route = { view: 'home', id: null, tab: null };
}

export async function loadShareable(id) {
  state.studio.shareable = { id, list: await api.shareable(id) };
  render();
}

export async function accountChanged() {
  state.studio = { loaded: false, creator: null, shareable: { id: null, list: [] } };
  state.remote = { id: null, contents: null, failure: null };
  render();
  await Promise.all([loadRoute(), loadStudio().catch(warn), syncLibrary()]);
}

// A job may be using the files a sync would change, so none runs beside one.
export async function syncLibrary() {
  if (syncing || !state.cloudConfigured || !state.accounts.active || state.jobs.size > 0) return;
  if (state.settings.welcomed !== true) return;
  syncing = true;
  const before = JSON.stringify(state.instances);
  try {
    const changes = await api.syncLibrary();
    const instances = await api.instances();
    if (JSON.stringify(instances) !== before) await refresh();
    for (const name of changes?.removed ?? []) toast(sentence('removedByCreator', { name }));
  } catch (error) {
    warn(error);
  } finally {
    syncing = false;
  }
}
