// SPDX-License-Identifier: GPL-3.0-or-later
// Runs src/web/site/core-worker.js in a Node worker thread as a browser runs it in a dedicated
// worker: self.postMessage and self.onmessage over the thread's port, importScripts from
// the site's folder. The emscripten loader then finds Node and reads its .wasm from the
// current folder (the test runs in the site's folder).
'use strict';
const {parentPort, workerData} = require('node:worker_threads');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

globalThis.self = globalThis;
globalThis.require = require;
self.postMessage = (message) => parentPort.postMessage(message);
parentPort.on('message', (data) => {
  if (typeof self.onmessage === 'function') self.onmessage({data});
});
self.importScripts = (...files) => {
  for (const file of files) {
    const full = path.join(workerData.site, file);
    vm.runInThisContext(fs.readFileSync(full, 'utf8'), {filename: full});
  }
};
self.importScripts('core-worker.js');
