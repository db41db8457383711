// The content tab of the instance view.

// A vanilla game takes resource packs only.
export const kindsOf = (instance) =>
  instance.loader?.kind === 'vanilla' || !instance.loader ? ['resourcepack'] : ['mod', 'resourcepack', 'shader'];
