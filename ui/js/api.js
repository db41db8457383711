// The only module that touches the window host's global object: one wrapper
// per backend command, the host's event subscription, the current window and
// the addresses of pictures served by the "capture" scheme.

const host = window.__VANTOREL__;
const call = (command, args) => host.core.invoke(command, args);

export const api = {
  bootstrap: () => call('bootstrap'),
  saveSettings: (settings) => call('save_settings', { settings }),
  gameVersions: () => call('game_versions'),
  loaderVersions: (loader, minecraft) => call('loader_versions', { loader, minecraft }),
  instances: () => call('instances'),
  createInstance: (name, minecraft, loader, loaderVersion) =>
    call('create_instance', { name, minecraft, loader, loaderVersion }),
  changeVersion: (id, minecraft, loader, loaderVersion) =>
    call('change_version', { id, minecraft, loader, loaderVersion }),
  editInstance: (id, name, memoryMb) => call('edit_instance', { id, name, memoryMb }),
  deleteInstance: (id) => call('delete_instance', { id }),
  install: (id, repair) => call('install_instance', { id, repair }),
  play: (id) => call('play', { id }),
  cancel: (id) => call('cancel', { id }),
  cleanUp: () => call('clean_up'),
  signIn: (title, body) => call('sign_in', { title, body }),
  activateAccount: (id) => call('activate_account', { id }),
  removeAccount: (id) => call('remove_account', { id }),
  wardrobe: () => call('wardrobe'),
  pickSkin: () => call('pick_skin'),
  wearSkin: (model, image) => call('wear_skin', { model, image }),
  texture: (url) => call('texture', { url }),
  savedSkins: () => call('saved_skins'),
  saveSkin: ({ id = null, name, model, image }) => call('save_skin', { id, name, model, image }),
  deleteSkin: (id) => call('delete_skin', { id }),
  changeSkinModel: (model) => call('change_skin_model', { model }),
  chooseCape: (cape) => call('choose_cape', { cape }),
  albums: () => call('albums'),
  deleteCapture: (album, file) => call('delete_capture', { album, file }),
  openFolder: (folder, id = null) => call('open_folder', { folder, id }),
  openStore: () => call('open_store'),
  openPage: (address) => call('open_page', { address }),
  content: (id) => call('content', { id }),
  identifyContent: (id) => call('identify_content', { id }),
  contentUpdates: (id) => call('content_updates', { id }),
  searchContent: (id, kind, query, page) => call('search_content', { id, kind, query, page }),
  addContent: (id, project) => call('add_content', { id, project }),
  addFabricApi: (id) => call('add_fabric_api', { id }),
  contentVersions: (id, kind, file) => call('content_versions', { id, kind, file }),
  changeContent: (id, kind, file, version) => call('change_content', { id, kind, file, version }),
  updateContent: (id, files) => call('update_content', { id, files }),
  toggleContent: (id, kind, file, on) => call('toggle_content', { id, kind, file, on }),
  removeContent: (id, kind, file) => call('remove_content', { id, kind, file }),
  addFiles: (id, files) => call('add_files', { id, files }),
  pickFiles: () => call('pick_files'),
  pickPack: (folder) => call('pick_pack', { folder }),
  import: (path) => call('import', { path }),
  export: (id) => call('export', { id }),
  findLaunchers: () => call('find_launchers'),
  lookInto: (folder) => call('look_into', { folder }),
  saveTheme: (id, theme) => call('save_theme', { id, theme }),
  pickThemeImage: (id, slot) => call('pick_theme_image', { id, slot }),
  clearThemeImage: (id, slot) => call('clear_theme_image', { id, slot }),
  syncLibrary: () => call('sync_library'),
  join: (code) => call('join_instance', { code }),
  leave: (id) => call('leave_instance', { id }),
  remoteContents: (id) => call('remote_contents', { id }),
  report: (id, reason, detail) => call('report_instance', { id, reason, detail }),
  openCreatorPage: () => call('open_creator_page'),
  redeemCreatorCode: (code) => call('redeem_creator_code', { code }),
  creatorDashboard: () => call('creator_dashboard'),
  shareable: (id) => call('shareable', { id }),
  publish: (id, folders, visibility) => call('publish', { id, folders, visibility }),
  pushLook: (id) => call('push_look', { id }),
  editPublication: (remote, changes) => call('edit_publication', { remote, changes }),
  removePublication: (remote) => call('remove_publication', { remote }),
  addCode: (remote, options) => call('add_code', { remote, options }),
  revokeCode: (remote, code, expel) => call('revoke_code', { remote, code, expel }),
  allowPlayer: (remote, name) => call('allow_player', { remote, name }),
  disallowPlayer: (remote, uuid) => call('disallow_player', { remote, uuid }),
  findUpdate: () => call('find_update'),
  installUpdate: (update) => call('install_update', { update }),
};

export const listen = host.event.listen;

export const appWindow = host.window.getCurrentWindow();

// capture://localhost/ here; the host gives the loopback form where a webview
// cannot serve custom schemes itself.
const pictureBase = host.core.convertFileSrc('', 'capture');

const pictureUrl = (...parts) => pictureBase + parts.map(encodeURIComponent).join('/');

export const captureUrl = (size, album, file) => pictureUrl(size, album, file);

export const themeUrl = (instance, slot) => {
  const name = instance.theme.images[slot];
  return name ? pictureUrl('theme', instance.id, name) : name;
};
