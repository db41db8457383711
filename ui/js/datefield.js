// Date-and-time fields hold local wall-clock time with minutes, as
// "YYYY-MM-DDTHH:MM"; stored dates are Unix seconds. These two turn one into
// the other without ever passing through UTC wall time.

// The field text of a stored date: the local time's ISO form cut after the
// minutes; no date leaves the field empty.
export function dateField(seconds) {
  if (seconds === null || seconds === undefined) return '';
  const at = new Date(seconds * 1000);
  return new Date(at.getTime() - at.getTimezoneOffset() * 60_000).toISOString().slice(0, 16);
}

// A field's text read as local time, in whole Unix seconds (rounded down);
// an empty field gives null.
export function seconds(text) {
  if (!text) return null;
  return Math.floor(new Date(text).getTime() / 1000);
}
