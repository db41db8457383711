// The page's client state; start-up copies the bootstrap answer into it.
export const state = {
  version: '',
  loginConfigured: false,
  cloudConfigured: false,
  settings: null,
  memory: { min: 1024, max: 1024, total: 0 },
  accounts: { active: null, list: [] },
  instances: [],
  albums: [],
  update: null,
};
