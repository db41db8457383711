// What the page does when the user clicks, submits, changes or types: handler
// tables keyed by the names the views write into data-action, data-form,
// data-change and data-input.
import { api, appWindow } from './api.js';
import { closeDialog, showError, toast } from './dialogs.js';
import { language, setLanguage, t } from './i18n.js';
import { runJob, refresh } from './jobs.js';
import { closetActions } from './closet.js';
import { lookActions, lookChanges, lookInputs } from './look.js';
import { accountChanged, go, loadContent, refreshAlbums, saveSettings, syncLibrary } from './load.js';
import { render } from './render.js';
import { activeAccount, findInstance, state } from './state.js';

const nameOf = (id) => state.instances.find((i) => i.id === id)?.name ?? id;

async function install(id, repair = false) {
  const done = await runJob(id, () => api.install(id, repair));
  if (done !== null) toast(t(repair ? 'repaired' : 'installed', { name: nameOf(id) }));
}

async function importPacks(paths) {
  closeDialog();
  go('library');
  let last = null;
  for (const path of paths) {
    const answer = await runJob('import', () => api.import(path));
    if (answer === null) continue;
    last = answer.instance;
    toast(t('imported', { name: last.name }));
  }
  if (paths.length === 1 && last) {
    go('instance', last.id);
    install(last.id).catch(showError);
  }
}

const PACK = /\.(mrpack|zip)$/i;

export async function importFrom(path) {
  if (!path) return;
  if (PACK.test(path)) return importPacks([path]);
  const found = await api.lookInto(path);
  const instances = (found ?? []).flatMap((launcher) => launcher.instances ?? []);
  if (instances.length === 1) return importPacks([instances[0].path]);
  throw new Error(`the import dialog is not available for ${instances.length} instances`);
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

export async function addFiles(files) {
  if (!files || files.length === 0) return;
  const rejected = await working('files', (id) => api.addFiles(id, files));
  if (rejected && rejected.length > 0) toast(t('rejected', { files: rejected.join(', ') }), { error: true });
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
    toast(t('signedIn', { name: activeAccount()?.name ?? '' }));
  } finally {
    state.signingIn = false;
    render();
  }
  await accountChanged();
}

async function editMemory(id, memoryMb) {
  await api.editInstance(id, nameOf(id), memoryMb);
  await refresh();
}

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
  'close-dialog': () => closeDialog(),
  'pick-pack': async ({ kind }) => importFrom(await api.pickPack(kind === 'folder')),
  install: ({ id }) => install(id),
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
    if ((await runJob(id, () => api.export(id))) === true) toast(t('exported', { name: nameOf(id) }));
  },
  'sign-in': () => signIn(),
  'activate-account': async ({ id }) => {
    state.accounts = await api.activateAccount(id);
    await accountChanged();
  },
  copy: async ({ text }) => {
    await navigator.clipboard.writeText(text);
    toast(t('copied'));
  },
  'install-update': () => runJob('update', () => api.installUpdate(state.update)),
  ...lookActions,
  ...closetActions,
};

export const forms = {
  rename: async (form) => {
    const id = form.dataset.id;
    const instance = state.instances.find((i) => i.id === id);
    const name = String(new FormData(form).get('name') ?? '').trim();
    const changed = instance && name !== '' && name !== instance.name;
    if (changed) await api.editInstance(id, name, instance.memoryMb ?? null);
    state.naming = null;
    await refresh();
    if (changed && instance.publication) await api.pushLook(id);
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
  ...lookChanges,
};

export const inputs = { ...lookInputs };

