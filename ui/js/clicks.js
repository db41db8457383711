// A double click on a button that removes something without asking removes
// one thing. Its first click takes the row away and the row below slides up
// under the pointer: the second click, landing on that row's button, must not
// take it too. A press on such a button is therefore dropped when it comes
// within the double-click time of the press before it at the same place,
// whatever that one hit.

export const DOUBLE_CLICK_MS = 500;
// How far apart, in CSS pixels, the two presses of one double click may land.
const DOUBLE_CLICK_DISTANCE = 8;

// The actions of list rows' buttons that remove without a confirmation.
export const REMOVES_WITHOUT_ASKING = new Set(['remove-content', 'disallow', 'clear-theme-image']);

let last = null;

// Whether a click event on the element of that action (or none) is the
// repeat of a double click on a remove button. Every pointer click is
// remembered; a click made with the keyboard (detail 0) has no place and is
// neither remembered nor dropped.
export function repeatedRemoval(action, event) {
  if (event.detail === 0) return false;
  const previous = last;
  last = { time: event.timeStamp, x: event.clientX, y: event.clientY };
  if (!previous || !REMOVES_WITHOUT_ASKING.has(action)) return false;
  const soon = last.time - previous.time < DOUBLE_CLICK_MS;
  return soon && Math.hypot(last.x - previous.x, last.y - previous.y) <= DOUBLE_CLICK_DISTANCE;
}
