// What the page does when the user clicks, submits, changes or types: handler
// tables keyed by the names the views write into data-action, data-form,
// data-change and data-input.
import { api, appWindow } from './api.js';
import {
  chooseRelease, closeDialog, closeViewer, confirm, openFound, openImport, openJoin, openKey, openMissing,
  openPreview, openReport, openVersions, openViewer, showError, showList, toast,
} from './dialogs.js';
import { language, seconds, sentence, setLanguage, t } from './i18n.js';
import { refresh, runJob } from './jobs.js';
import {
  accountChanged, go, loadContent, loadShareable, loadStudio, refreshAlbums, saveSettings, syncLibrary,
} from './load.js';
import { closetActions } from './closet.js';
import { lookActions, lookChanges, lookInputs } from './look.js';
import { loaders } from './parts.js';
import { render } from './render.js';
import { FABRIC_API } from './views/content.js';
import { activeAccount, capturesOf, findInstance, isCreator, publicationOf, state, switchKey } from './state.js';

export { seconds } from './i18n.js';

export const SEARCH_DELAY = 300;
export const KEY_LENGTH = 16;

let searching = null;

const instanceOf = (id) => state.instances.find((i) => i.id === id) ?? null;
const nameOf = (id) => instanceOf(id)?.name ?? id;
const field = (form, name) => String(new FormData(form).get(name) ?? '').trim();

async function install(id, repair = false) {
  const done = await runJob(id, () => api.install(id, repair));
  if (done !== null) toast(sentence(repair ? 'repaired' : 'installed', { name: nameOf(id) }));
}

// A joined instance shows what it will download before anything is fetched.
async function askToInstall(id) {
  const instance = instanceOf(id);
  if (!instance?.remote) return install(id);
  const contents = await api.remoteContents(id);
  if (await openPreview(instance, contents)) await install(id);
}

async function importPacks(paths) {
  closeDialog();
  go('library');
  const missing = [];
  let last = null;
  for (const path of paths) {
    const answer = await runJob('import', () => api.import(path));
    if (answer === null) continue;
    last = answer.instance;
    missing.push(...(answer.missing ?? []));
    toast(sentence('imported', { name: last.name }));
  }
  if (missing.length > 0) openMissing(missing);
  if (paths.length === 1 && last) {
    go('instance', last.id);
    install(last.id).catch(showError);
  }
}

const PACK = /\.(mrpack|zip)$/i;

export async function importFrom(path) {
  if (!path) return;
  if (PACK.test(path)) return importPacks([path]);
  const found = (await api.lookInto(path)) ?? [];
  if (found.length === 1) return importPacks([found[0].path]);
  openFound([{ name: t('folder'), instances: found }]);
}

// A content operation on the instance of the content tab, marked busy while
// it runs; the list reloads only if the tab still shows that instance.
async function working(key, work) {
  const { id } = state.content;
  state.content.busy.add(key);
  render();
  try {
    return await work(id);
  } finally {
    state.content.busy.delete(key);
    const instance = findInstance(id);
    if (state.content.id === id && instance) await loadContent(instance);
    else render();
  }
}

// A switch clicked while its file is being switched changes only the state
// asked for, which the switch shows at once. One request runs at a time; after
// each answer the file is switched again while the disk holds another state
// than the last one asked, so a repeated click never repeats a request.
async function toggleContent(file, on) {
  const { id, kind } = state.content;
  const key = switchKey(id, kind, file);
  const running = state.switching.has(key);
  state.switching.set(key, on);
  if (running) return render();
  // The switch showed the state on disk, and the click asked for the other.
  let disk = !on;
  await working(file, async (at) => {
    try {
      while (state.switching.get(key) !== disk) {
        const wanted = state.switching.get(key);
        await api.toggleContent(at, kind, file, wanted);
        disk = wanted;
      }
    } finally {
      state.switching.delete(key);
      // Until the list is read again, the switch shows what the answers said.
      const item = state.content.id === id ? state.content.items.find((i) => i.kind === kind && i.file === file) : null;
      if (item) item.enabled = disk;
    }
  });
}

export async function addFiles(files) {
  if (!files || files.length === 0) return;
  const rejected = await working('files', (id) => api.addFiles(id, files));
  if (rejected && rejected.length > 0) toast(sentence('rejected', { files: rejected.join(', ') }), { error: true });
}

export function onFocus() {
  refreshAlbums().catch(() => {});
  syncLibrary();
}

async function signIn() {
  state.signingIn = true;
  render();
  try {
    state.accounts = await api.signIn(t('browserTitle'), t('browserBody'));
    await saveSettings({ welcomed: true });
    toast(sentence('signedIn', { name: activeAccount()?.name ?? '' }));
  } finally {
    state.signingIn = false;
    render();
  }
  await accountChanged();
}

// Answers are dropped when the search was replaced or asked again meanwhile.
// A failure also ends the loading, so "more" and the empty state work again.
async function search(page = 0) {
  const current = state.content.search;
  if (!current) return;
  const query = current.query.trim();
  current.loading = true;
  current.asked = query;
  let answer;
  try {
    answer = await api.searchContent(state.content.id, state.content.kind, query, page);
  } catch (error) {
    if (state.content.search === current && current.asked === query) {
      current.loading = false;
      render();
    }
    throw error;
  }
  if (state.content.search !== current || current.asked !== query) return;
  current.loading = false;
  current.page = page;
  current.total = answer.total;
  current.hits = page === 0 ? answer.hits : [...current.hits, ...answer.hits];
  render();
}

function openSearch() {
  state.content.search = { query: '', hits: [], total: 0, page: 0, loading: true, asked: null };
  render();
  document.querySelector('[data-input="search-content"]')?.focus();
  return search(0);
}

async function changePublication(work) {
  await work;
  await loadStudio();
}

async function deleteAndLeave(id, work, message) {
  const name = nameOf(id);
  await work;
  state.route = isCreator() ? { view: 'library', id: null, tab: null } : { view: 'home', id: null, tab: null };
  await refresh();
  toast(sentence(message, { name }));
  if (state.jobs.size === 0) api.cleanUp().catch((error) => console.warn(error));
}

async function loadVersions() {
  if (state.versions === null) state.versions = await api.gameVersions();
  return state.versions;
}

async function editMemory(id, memoryMb) {
  await api.editInstance(id, nameOf(id), memoryMb);
  await refresh();
}

async function becomeCreator(key) {
  const team = await api.redeemCreatorCode(key);
  closeDialog();
  await loadStudio();
  await saveSettings({ creator: true });
  go('creator');
  toast(sentence('redeemed', { team }));
}

// The version dialog's fields: a blank name takes the loader and version.
function versionFields(form) {
  const loader = field(form, 'loader') || 'vanilla';
  const minecraft = field(form, 'version');
  const loaderVersion = field(form, 'loaderVersion') || null;
  const name = field(form, 'name') || `${loaders[loader] ?? loader} ${minecraft}`;
  return { name, minecraft, loader, loaderVersion };
}

// Letters and digits only: a creator key is that many of them in any grouping.
export const isCreatorKey = (code) => code.replace(/[^a-zA-Z0-9]/g, '').length === KEY_LENGTH;

const shownItems = () => state.content.items.filter((item) => item.kind === state.content.kind);

export const actions = {
  go: ({ view, id, tab }) => go(view, id ?? null, tab ?? null),
  tab: ({ tab }) => go('instance', state.route.id, tab),
  'window-minimize': () => appWindow.minimize(),
  'window-maximize': () => appWindow.toggleMaximize(),
  'window-close': () => appWindow.close(),
  language: async ({ kind }) => {
    setLanguage(kind);
    await saveSettings({ language: kind });
    render();
  },
  'welcome-step': async ({ step }) => {
    if (step === 'account') await saveSettings({ language: language() });
    state.welcomeStep = step;
    render();
  },
  'welcome-done': async () => {
    await saveSettings({ welcomed: true });
    go('home');
    document.getElementById('view').focus();
  },
  'open-page': ({ address }) => api.openPage(address),
  'open-folder': ({ folder, id }) => api.openFolder(folder, id ?? null),
  'open-store': () => api.openStore(),

  'new-instance': () => openVersions(loadVersions),
  'change-version': ({ id }) => openVersions(loadVersions, instanceOf(id)),
  'open-import': () => openImport(),
  'pick-pack': async ({ kind }) => importFrom(await api.pickPack(kind === 'folder')),
  'open-join': () => openJoin(),
  'open-key': () => openKey(),
  'edit-name': () => {
    state.naming = state.route.id;
    render();
    document.querySelector('.name-input')?.select();
  },
  'close-dialog': () => closeDialog(),
  install: ({ id }) => askToInstall(id),
  repair: ({ id }) => install(id, true),
  cancel: ({ id }) => api.cancel(id),
  play: async ({ id }) => {
    if (!activeAccount()) {
      go('accounts');
      throw { code: state.loginConfigured ? 'noAccount' : 'loginNotConfigured' };
    }
    await runJob(id, () => api.play(id));
  },
  export: async ({ id }) => {
    if ((await runJob(id, () => api.export(id))) === true) toast(sentence('exported', { name: nameOf(id) }));
  },
  'delete-instance': async ({ id }) => {
    const name = nameOf(id);
    const answer = await confirm({ title: sentence('deleteTitle', { name }), text: t('deleteText'), action: t('deleteConfirm') });
    if (answer) await deleteAndLeave(id, api.deleteInstance(id), 'deleted');
  },
  leave: async ({ id }) => {
    const name = nameOf(id);
    const answer = await confirm({ title: sentence('leaveTitle', { name }), text: t('leaveText'), action: t('remove') });
    if (answer) await deleteAndLeave(id, api.leave(id), 'left');
  },
  report: ({ id }) => openReport({ id, name: nameOf(id) }),

  'content-kind': ({ kind }) => {
    state.content.kind = kind;
    if (state.content.search) return openSearch();
    render();
  },
  'open-search': () => openSearch(),
  'close-search': () => {
    state.content.search = null;
    render();
  },
  'more-results': () => search((state.content.search?.page ?? 0) + 1),
  'add-content': async ({ id: project }) => {
    const open = state.content.search;
    await working(project, (id) => api.addContent(id, project));
    const hit = open?.hits.find((h) => h.project === project);
    if (hit) hit.installed = true;
    render();
  },
  'add-fabric-api': () => working(FABRIC_API, (id) => api.addFabricApi(id)),
  'add-files': async () => addFiles((await api.pickFiles()) ?? []),
  'update-one': ({ file }) => working('update', (id) => api.updateContent(id, [file])),
  'update-all': () => {
    const files = shownItems()
      .filter((item) => Object.hasOwn(state.content.updates, item.file))
      .map((item) => item.file);
    return working('update', (id) => api.updateContent(id, files));
  },
  releases: async ({ file }) => {
    const { id, kind } = state.content;
    const item = shownItems().find((i) => i.file === file);
    if (!item) return;
    const release = await chooseRelease(item, api.contentVersions(id, kind, file));
    if (!release) return;
    await working('update', (at) => api.changeContent(at, kind, file, release.id));
    toast(sentence('releaseChanged', { name: item.title, version: release.number }));
  },
  'remove-content': ({ file }) => {
    const { kind } = state.content;
    return working(file, (id) => api.removeContent(id, kind, file));
  },

  'view-capture': ({ id, file }) => openViewer(id, file),
  'close-viewer': () => closeViewer(),
  'delete-capture': async ({ id, file }) => {
    const answer = await confirm({ title: t('deleteCaptureTitle'), text: t('deleteCaptureText'), action: t('deleteCapture') });
    if (!answer) return;
    const list = capturesOf(id);
    const at = list.findIndex((c) => c.file === file);
    const next = list[at + 1] ?? list[at - 1] ?? null;
    await api.deleteCapture(id, file);
    await refresh();
    if (next) openViewer(id, next.file);
    else closeViewer();
  },

  'sign-in': () => signIn(),
  'activate-account': async ({ id }) => {
    state.accounts = await api.activateAccount(id);
    await accountChanged();
  },
  'remove-account': async ({ id }) => {
    const name = state.accounts.list.find((a) => a.id === id)?.name ?? '';
    const answer = await confirm({ title: sentence('removeTitle', { name }), text: t('removeText'), action: t('remove') });
    if (!answer) return;
    state.accounts = await api.removeAccount(id);
    toast(sentence('accountRemoved', { name }));
    await accountChanged();
  },

  'request-code': () => api.openCreatorPage(),
  'new-visibility': ({ kind }) => {
    state.studio.visibility = kind;
    render();
  },
  visibility: ({ id, kind }) => changePublication(api.editPublication(id, { visibility: kind })),
  copy: async ({ text }) => {
    await navigator.clipboard.writeText(text);
    toast(t('copied'));
  },
  'revoke-code': async ({ id, code }) => {
    const answer = await confirm({ title: sentence('revokeTitle', { code }), text: t('revokeText'), action: t('revoke'), option: t('expel') });
    if (answer) await changePublication(api.revokeCode(id, code, answer.option));
  },
  disallow: ({ id, uuid }) => changePublication(api.disallowPlayer(id, uuid)),
  'remove-publication': async ({ id, name }) => {
    const answer = await confirm({ title: sentence('removePublicationTitle', { name }), text: t('removePublicationText'), action: t('remove') });
    if (!answer) return;
    await api.removePublication(id);
    await refresh();
    await loadStudio();
  },
  'install-update': () => runJob('update', () => api.installUpdate(state.update)),
  ...lookActions,
  ...closetActions,
};

async function joinWith(code) {
  if (isCreatorKey(code)) return becomeCreator(code);
  if (!activeAccount()) {
    closeDialog();
    if (!state.loginConfigured) throw { code: 'loginNotConfigured' };
    await signIn();
  }
  const instance = await api.join(code);
  closeDialog();
  await refresh();
  go('instance', instance.id);
  toast(sentence('joined', { name: instance.name }));
  if (instance.remote?.status === 'available') askToInstall(instance.id).catch(showError);
}

async function afterVersionChange(work) {
  const instance = await work;
  closeDialog();
  await refresh();
  go('instance', instance.id);
  install(instance.id).catch(showError);
}

async function publish(form) {
  const id = form.dataset.id;
  const folders = new FormData(form).getAll('folder').map(String);
  const instance = instanceOf(id);
  const before = instance ? publicationOf(instance) : null;
  const visibility = before?.visibility ?? state.studio.visibility ?? 'private';
  const answer = await runJob(id, () => api.publish(id, folders, visibility));
  await Promise.all([loadStudio(), loadShareable(id)]);
  if (answer === null) return;
  form.reset();
  render();
  if (answer.status === 'published') {
    const after = instanceOf(id);
    const code = !before && after ? publicationOf(after)?.codes?.[0]?.code : null;
    toast(code ? sentence('publishedCode', { code }) : t('published'));
  } else if (answer.status === 'review') {
    showList(t('inReviewTitle'), t('inReviewText'), answer.files ?? []);
  } else if (answer.status === 'blocked') {
    showList(t('blockedTitle'), t('blockedText'), answer.files ?? []);
  }
}

export const forms = {
  'new-instance': (form) => {
    const { name, minecraft, loader, loaderVersion } = versionFields(form);
    return afterVersionChange(api.createInstance(name, minecraft, loader, loaderVersion));
  },
  'change-version': (form) => {
    const { minecraft, loader, loaderVersion } = versionFields(form);
    return afterVersionChange(api.changeVersion(form.dataset.id, minecraft, loader, loaderVersion));
  },
  join: (form) => joinWith(field(form, 'code')),
  report: async (form) => {
    await api.report(form.dataset.id, field(form, 'reason'), field(form, 'detail'));
    closeDialog();
    toast(t('reported'));
  },
  rename: async (form) => {
    const id = form.dataset.id;
    const instance = instanceOf(id);
    const name = field(form, 'name');
    const changed = instance && name !== '' && name !== instance.name;
    if (changed) await api.editInstance(id, name, instance.memoryMb ?? null);
    state.naming = null;
    await refresh();
    if (changed && instance.publication) await api.pushLook(id);
  },
  import: (form) => {
    const paths = new FormData(form).getAll('path').map(String);
    if (paths.length > 0) importPacks(paths).catch(showError);
  },
  'search-content': () => search(0),
  redeem: (form) => becomeCreator(field(form, 'code')),
  publish,
  dates: async (form) => {
    const data = new FormData(form);
    const changes = { starts: seconds(String(data.get('starts') ?? '')), ends: seconds(String(data.get('ends') ?? '')) };
    await api.editPublication(form.dataset.id, changes);
    form.reset();
    await loadStudio();
    toast(t('saved'));
  },
  'add-code': async (form) => {
    const typed = field(form, 'maxUses');
    await api.addCode(form.dataset.id, { maxUses: typed === '' ? null : Number(typed) });
    form.reset();
    await loadStudio();
  },
  allow: async (form) => {
    await api.allowPlayer(form.dataset.id, field(form, 'name'));
    form.reset();
    await loadStudio();
  },
};

export const changes = {
  motion: async (box) => {
    await saveSettings({ motion: box.checked });
    render();
  },
  memory: (slider) => editMemory(slider.dataset.id, Number(slider.value)),
  'own-memory': (box) => editMemory(box.dataset.id, box.checked ? state.settings.memoryMb : null),
  'global-memory': (slider) => saveSettings({ memoryMb: Number(slider.value) }),
  'creator-mode': async (box) => {
    await saveSettings({ creator: box.checked });
    render();
    syncLibrary();
  },
  presence: (box) => saveSettings({ presence: box.checked }),
  'toggle-content': (box) => toggleContent(box.dataset.file, box.checked),
  live: (box) => changePublication(api.editPublication(box.dataset.id, { state: box.checked ? 'live' : 'draft' })),
  ...lookChanges,
};

export const inputs = {
  'search-content': (field) => {
    if (state.content.search) state.content.search.query = field.value;
    clearTimeout(searching);
    searching = setTimeout(() => search(0).catch(showError), SEARCH_DELAY);
  },
  ...lookInputs,
};
