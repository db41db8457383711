// A window host that answers nothing, so page modules that reach the bridge
// at load time can be imported under Node. Import this before any page module.
globalThis.window ??= {};
globalThis.window.addEventListener ??= () => {};
globalThis.window.__VANTOREL__ ??= {
  core: {
    invoke: () => Promise.reject(new Error('no backend under Node')),
    convertFileSrc: (path, scheme) => `${scheme}://localhost/${encodeURIComponent(path)}`,
  },
  event: { listen: async () => () => {} },
  window: { getCurrentWindow: () => ({}) },
};

export const ui = (path) => new URL(`../../ui/js/${path}`, import.meta.url).href;
