// SPDX-License-Identifier: GPL-3.0-or-later
// Every message between the page (app.js), the page's owner of the port (serial-host.js)
// and the core's worker (core-worker.js), by name and with its fields. Senders build a
// message with its kind (kind.make({...}) takes only the fields named here) and receivers
// compare kind.type (and, for the port's messages, kind.op), so a message that one side
// renames the other cannot miss.
//
// A classic script: the worker loads it with importScripts, the page with a <script>
// before its modules; both then read globalThis.workerProtocol.
'use strict';

(function definePhoneContrastProtocol(scope) {
  // A kind of message: its type, for the port's messages also its op, and its fields.
  function kind(type, fields, op) {
    const name = op ? `${type}/${op}` : type;
    return Object.freeze({
      type,
      op,
      fields: Object.freeze(fields),
      make(values = {}) {
        for (const field of Object.keys(values)) {
          if (!fields.includes(field)) throw new TypeError(`the message ${name} has no field ${field}`);
        }
        return Object.assign(op ? {type, op} : {type}, values);
      },
    });
  }
  // The port's messages share one type, so that a side that has no part in them passes
  // them by.
  const portType = 'serial';
  const portKind = (op, fields) => kind(portType, fields, op);
  const group = (kinds) => Object.freeze(kinds);

  scope.workerProtocol = Object.freeze({
    portType,

    // The page to the worker: what the person at the page did.
    toWorker: group({
      // Start service mode on the chosen port; portText: its label in the list.
      start: kind('start', ['portText']),
      // The large button as "cancel" and as "exit servicemode", and the contrast buttons.
      cancel: kind('cancel', []),
      exit: kind('exit', []),
      reset: kind('reset', []),
      save: kind('save', []),
      // The slider moved to value; the worker's contrast tick sends it.
      contrast: kind('contrast', ['value']),
      // The page is going: the phone is let go, then fromWorker.closed.
      close: kind('close', []),
      // The user dismissed notice id.
      noticeDone: kind('notice-done', ['id']),
      // Record the trace from now on (on: true), or stop.
      trace: kind('trace', ['on']),
    }),

    // The worker to the page.
    fromWorker: group({
      // The core is loaded; a state follows at once. front: what the page draws by the
      // core's rules (frontEnd below).
      ready: kind('ready', ['front']),
      // The window's state as the core rendered it (stateFields below).
      state: kind('state', ['state']),
      // A modal message; the core waits for its toWorker.noticeDone. failure: {kind, reason}
      // of a port's failure (kind: NotFound, Busy, AccessDenied, Gone, RefusedSetting, Io).
      notice: kind('notice', ['id', 'caption', 'text', 'error', 'buttons', 'failure']),
      // One JSON line of the trace while it is recorded.
      traceLine: kind('trace-line', ['text']),
      // The phone was let go after a close.
      closed: kind('closed', []),
    }),

    // The worker to serial-host.js: what the core asks of the port.
    toPort: group({
      // Open (or open again) the chosen port with line {baudRate, dataBits, stopBits,
      // parity: 'none' | 'odd' | 'even'}; bytes read from now on carry generation.
      open: portKind('open', ['id', 'line', 'generation']),
      write: portKind('write', ['id', 'bytes']),
      // The worker's time limit for write id passed: stop it where it is.
      writeAbort: portKind('write-abort', ['id']),
      // Drop what was read: bytes from now on carry generation.
      purge: portKind('purge', ['generation']),
      close: portKind('close', []),
    }),

    // serial-host.js to the worker: the port's answers and what it saw by itself.
    fromPort: group({
      // The answer to open id; when not ok, the failure's kind and the browser's text.
      opened: portKind('opened', ['id', 'ok', 'kind', 'text']),
      // The answer to write id: count bytes went; when not ok, the failure's kind and text.
      written: portKind('written', ['id', 'ok', 'count', 'kind', 'text']),
      // Write id has written count bytes so far.
      writeProgress: portKind('write-progress', ['id', 'count']),
      // Bytes as they came, read under generation.
      data: portKind('data', ['generation', 'bytes']),
      // A line error ended the read stream and dropped what it held (text: what and why).
      lost: portKind('lost', ['text']),
      // The port opened by request openId has gone (the cable or the adapter was pulled).
      gone: portKind('gone', ['text', 'openId']),
    }),

    // What the core calls in the worker (Module.pcHost, from src/web/*.cpp). The port:
    // serialOpen(line) awaits the open, serialTake(max) the bytes read so far (null: none
    // and the port gone), serialAwait(ms) awaits bytes, serialWrite(bytes, ms) awaits the
    // count written (-1: failed), serialPurge(), serialClose(), serialGone(),
    // serialFailure() {kind, text}, serialTakeLoss() the text of what line errors took.
    // The seat: state(state), notice(box) awaits its dismissal, pause(ms) awaits ms with
    // the page's messages handled meanwhile, closed(), traceBytes(chunk), frontEnd(front).
    coreCalls: Object.freeze([
      'serialOpen', 'serialTake', 'serialAwait', 'serialWrite', 'serialPurge', 'serialClose',
      'serialGone', 'serialFailure', 'serialTakeLoss',
      'state', 'notice', 'pause', 'closed', 'traceBytes', 'frontEnd',
    ]),

    // The fields of fromWorker.state's state: the window's state, the large button's
    // kind ('start' | 'cancel' | 'exit') beside its caption, and whether the port is held.
    stateFields: Object.freeze([
      'status', 'stopShown', 'exitShown', 'startReachable', 'resetShown', 'saveShown',
      'sliderEnabled', 'sliderMaximum', 'sliderPosition', 'leftCaption', 'rightCaption',
      'contrastCaption', 'timerOn', 'saving', 'largeCaption', 'largeButton', 'busy',
    ]),
    // The fields of fromWorker.ready's front: the contrast tick's period (tickMs), the
    // slider's steps for the arrow keys and the page keys (lineStep, pageStep) and its
    // tick marks (tickEvery).
    frontEndFields: Object.freeze(['tickMs', 'lineStep', 'pageStep', 'tickEvery']),
  });
})(globalThis);
