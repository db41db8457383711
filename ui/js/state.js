// Everything the page knows, in one object for the life of the page, and the
// questions every view asks of it. Start-up overwrites the first seven fields
// with the bootstrap answer.

export const state = {
  version: '',
  loginConfigured: false,
  cloudConfigured: false,
  settings: {},
  memory: {},
  accounts: { active: null, list: [] },
  instances: [],
  albums: [],
  versions: null,
  jobs: new Map(),
  signingIn: false,
  naming: null,
  welcomeStep: 'language',
  route: { view: 'home', id: null, tab: 'content' },
  content: { id: null, kind: 'mod', items: [], updates: {}, search: null, busy: new Set() },
  // The state last asked of each content file being switched, by switchKey.
  switching: new Map(),
  remote: { id: null, contents: null, failure: null },
  studio: { loaded: false, creator: null, shareable: { id: null, list: [] } },
  wardrobe: { id: null, capes: null, failure: null },
  skins: { list: [], classics: [], current: null, cape: null, selected: 'current', busy: false },
  update: null,
};

export const activeAccount = (s = state) => s.accounts.list.find((a) => a.id === s.accounts.active) ?? null;

export const isCreator = (s = state) => s.settings.creator === true && s.settings.creatorAccess === true;

// A joined instance belongs to the account that joined it; local instances are
// a creator's workbench.
export const visibleInstances = (s = state) =>
  s.instances.filter((i) => (i.remote ? i.remote.account === s.accounts.active : isCreator(s)));

export const findInstance = (id, s = state) => visibleInstances(s).find((i) => i.id === id) ?? null;

export const mainInstance = (s = state) => visibleInstances(s)[0] ?? null;

export const switchKey = (id, kind, file) => JSON.stringify([id, kind, file]);

// What a content item's switch shows: while its file is being switched, the
// state last asked for; otherwise the state on disk.
export function switchedOn(item, s = state) {
  const key = switchKey(s.content.id, item.kind, item.file);
  return s.switching.has(key) ? s.switching.get(key) : item.enabled;
}

export const capturesOf = (album, s = state) => s.albums.find((a) => a.id === album)?.captures ?? [];

export function publicationOf(instance, s = state) {
  const creator = s.studio.loaded ? s.studio.creator : null;
  if (!creator || !instance.publication) return null;
  return creator.instances?.find((p) => p.id === instance.publication.id) ?? null;
}
