/*
 * Produces the JavaScript that joins the page to the host, with one key written into it. Inside
 * the script, commands and window operations meet in send, which adds the key, posts JSON text and
 * turns the answer text into a resolved or rejected promise. Events run the other way: the host
 * evaluates a call of __VANTOREL_DELIVER__, and deliver hands the payload to the handlers that
 * listen stored under the event's name. The script has to run before the page's own scripts,
 * because it takes stringify, parse and postMessage while they are still the originals.
 */
#include "app/host/bridge_script.h"

#include <string>

namespace vantorel::host {

// Fills the key into a fixed text. In send, the answer {"ok": 5} resolves to 5 and {"error": e}
// throws e itself; a rejection that does not parse as JSON is thrown as a plain string. listen
// stores the handler before it tells the host, so an event sent in between is not lost, and
// removes it if the host refuses. deliver walks a copy of the handlers, so one may unsubscribe
// during the walk, and one that throws does not stop the next. The mousedown listener uses the
// capture phase, ahead of handlers on the pressed element.
std::string bridge_script(std::string_view key) {
  // Every message is the JSON text of {kind, key, ...}; every answer the JSON
  // text of {"ok": value} or {"error": value}, carried as the reply's error
  // message, because a native reply can reject only with a plain message and
  // the page needs error objects. The
  // key is known only to this script, which runs in the top frame alone: a
  // frame inside the page can post to the channel but cannot call.
  static constexpr std::string_view kScript = R"JS(
(() => {
  'use strict';
  if (window.__VANTOREL__) return;
  const channel = window.webkit.messageHandlers.vantorel;
  const key = __KEY__;
  // Taken before the page's scripts run, so nothing the page replaces later
  // ever sees the key.
  const { stringify, parse } = JSON;
  const post = channel.postMessage.bind(channel);
  const send = (message) => {
    let text;
    try {
      text = stringify({ ...message, key });
    } catch (error) {
      // Arguments that cannot be written (too deep, cyclic) fail the call
      // like any other refusal, as a rejection.
      return Promise.reject(String(error));
    }
    // The answer's envelope arrives as the reply's error message: the host
    // makes no JavaScript value of its own. Anything else that rejects (the
    // channel gone with the page) stays a rejection.
    const settle = (answer) => {
      if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
      return answer.ok;
    };
    return post(text).then(
      (answerText) => settle(parse(answerText)),
      (rejection) => {
        const answerText = typeof rejection === 'string' ? rejection : rejection?.message;
        let answer;
        try {
          answer = parse(answerText);
        } catch {
          throw String(answerText ?? rejection);
        }
        return settle(answer);
      },
    );
  };
  const operation = (name, args) => send({ kind: 'operation', name, args: args ?? {} });

  const listeners = new Map();
  let nextId = 1;
  const deliver = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  Object.defineProperty(window, '__VANTOREL_DELIVER__', { value: deliver });

  const listen = async (event, handler) => {
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    try {
      await operation('event.listen', { event });
    } catch (error) {
      listeners.get(event).delete(id);
      throw error;
    }
    return () => {
      listeners.get(event)?.delete(id);
      return operation('event.unlisten', { event });
    };
  };

  const currentWindow = Object.freeze({
    label: 'main',
    show: () => operation('window.show'),
    minimize: () => operation('window.minimize'),
    toggleMaximize: () => operation('window.toggle_maximize'),
    close: () => operation('window.close'),
    startDragging: () => operation('window.start_dragging'),
    internalToggleMaximize: () => operation('window.internal_toggle_maximize'),
    onDragDropEvent: (handler) => listen('window:drag-drop', handler),
  });

  const core = Object.freeze({
    invoke: (command, args = {}) => send({ kind: 'invoke', command, args }),
    convertFileSrc: (path, scheme = 'asset') => `${scheme}://localhost/${encodeURIComponent(path)}`,
  });

  Object.defineProperty(window, '__VANTOREL__', {
    value: Object.freeze({
      core,
      event: Object.freeze({ listen }),
      window: Object.freeze({ getCurrentWindow: () => currentWindow }),
    }),
  });

  // The drag region: a primary press directly on an element marked
  // data-drag-region="" moves the window, a double press toggles maximising,
  // unless something interactive lies on the press's path.
  const interactiveTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
  const interactiveRoles = new Set([
    'button', 'link', 'checkbox', 'radio', 'switch', 'tab', 'menuitem', 'menuitemcheckbox', 'menuitemradio',
    'option', 'slider', 'spinbutton', 'textbox', 'combobox', 'searchbox', 'scrollbar', 'treeitem', 'gridcell',
  ]);
  const stopsDrag = (element) =>
    interactiveTags.has(element.tagName) ||
    (element.hasAttribute('tabindex') && element.getAttribute('tabindex') !== '-1') ||
    element.isContentEditable ||
    interactiveRoles.has(element.getAttribute('role'));
  window.addEventListener(
    'mousedown',
    (event) => {
      if (event.button !== 0) return;
      const target = event.target;
      if (!(target instanceof Element) || target.getAttribute('data-drag-region') !== '') return;
      if (event.composedPath().some((element) => element instanceof Element && stopsDrag(element))) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const name = event.detail === 2 ? 'window.internal_toggle_maximize' : 'window.start_dragging';
      operation(name).catch((error) => console.error(error));
    },
    true,
  );
})();
)JS";
  // This text must occur in the script: without a match find gives npos and replace throws
  // std::out_of_range. A second occurrence would stay unfilled, since just the first is replaced.
  static constexpr std::string_view kSlot = "__KEY__";
  // The constant is shared by every call, so the key goes into a copy of it.
  std::string script(kScript);
  // The key is hexadecimal digits; as a quoted literal it stays data.
  script.replace(script.find(kSlot), kSlot.size(), "'" + std::string(key) + "'");
  // With the key 3fa9, the line in the script now reads const key = '3fa9'; and the rest is
  // unchanged.
  return script;
}

}  // namespace vantorel::host
