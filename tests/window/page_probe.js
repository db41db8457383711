// Run in the page as a script body: gives the window tests one handle on the
// page's modules, and a stub bridge that answers chosen commands from a table
// and records every call made to them.
if (!window.probe) {
  const names = ['api', 'state', 'render', 'jobs', 'load', 'actions', 'dialogs', 'html', 'parts', 'i18n'];
  const modules = {};
  for (const name of names) modules[name] = await import(`/js/${name}.js`);
  const { api } = modules.api;
  const bridge = { ...api };
  const home = modules.render.views.home;
  const probe = {
    ...modules,
    calls: [],
    pending: {},
    // table: command wrapper name -> {answer}, {reject}, {pending: true} or {echo: true} (answers its first argument)
    stub(table) {
      for (const [name, how] of Object.entries(table)) {
        api[name] = (...args) => {
          probe.calls.push([name, ...args]);
          if (how.pending) return new Promise((resolve, reject) => (probe.pending[name] = { resolve, reject }));
          if (how.echo) return Promise.resolve(args[0]);
          return 'reject' in how ? Promise.reject(how.reject) : Promise.resolve(how.answer ?? null);
        };
      }
    },
    called: (name) => probe.calls.filter((call) => call[0] === name).map((call) => call.slice(1)),
    reset() {
      Object.assign(api, bridge);
      probe.calls = [];
      probe.pending = {};
      modules.render.views.home = home;
      modules.state.state.jobs.clear();
      for (const dialog of document.querySelectorAll('dialog[open]')) dialog.close();
      document.getElementById('toasts').replaceChildren();
      document.body.classList.remove('dropping');
    },
    deliver: (event, payload) => window.__VANTOREL_DELIVER__(event, payload),
    toasts: () =>
      [...document.querySelectorAll('#toasts .toast')].map((toast) => ({
        text: toast.querySelector('p').textContent,
        error: toast.classList.contains('error'),
      })),
    // Draws a view of the test's own on the home route.
    view(draw) {
      modules.render.views.home = draw;
      modules.state.state.route = { view: 'home', id: null, tab: null };
      modules.render.render();
    },
    settled: () => new Promise((resolve) => setTimeout(resolve, 0)),
    frames: () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  };
  window.probe = probe;
}
window.probe.reset();
return true;
