// What the view tests draw: a local instance in its page form, and a name
// that would become markup if anything printed it unescaped.
export const hostile = '"><img src=x onerror=alert(1)>';

export const theme = () => ({ images: { background: null, banner: null, logo: null, icon: null }, title: {}, banner: {} });

export const local = (fields = {}) => ({
  id: 'a', name: 'World', minecraft: '1.21.1', loader: { kind: 'fabric', version: '0.16.5' }, installed: true,
  lastPlayed: null, memoryMb: null, theme: theme(), remote: null, publication: null, ...fields,
});
