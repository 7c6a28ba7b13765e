// SPDX-License-Identifier: GPL-3.0-or-later
// The core in its worker, with serial-host.js, against a JS phone on a fake port: what the
// page sees and what goes over the wire.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {FakeSerialPort} from './fake-port.mjs';
import {JsPhone} from './js-phone.mjs';
import {withCore} from './rig.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// The boot block as the tests of the other hosts expect it on the wire.
const kBootBlock = fs.readFileSync(path.join(here, '../../fakes/BootBlockLiteral.h'), 'utf8')
  .match(/kBootBlockHex =([^;]*);/)[1].match(/"([^"]*)"/g).map((s) => s.slice(1, -1)).join('').trim();

const wire = (port) => port.wire.join(' ');

// The core rehearses a session at load against a phone of its own: none of it may reach
// the page or the port.
test('a loaded core: the windows\' tick and slider steps, the start state, nothing else', async () => {
  const port = new FakeSerialPort();
  await withCore(port, async (rig) => {
    const ready = rig.messages.find((m) => m.type === 'ready');
    assert.deepEqual(ready.front, {tickMs: 120, lineStep: 1, pageStep: 2, tickEvery: 8});
    const states = rig.messages.filter((m) => m.type === 'state').map((m) => m.state);
    assert.equal(states.length, 1);
    assert.equal(states[0].largeButton, 'start');
    assert.equal(states[0].largeCaption, 'start service mode');
    assert.equal(states[0].sliderEnabled, false);
    assert.deepEqual(rig.notices(), []);
    assert.deepEqual(port.opens, []);
    assert.equal(wire(port), '');
  });
});

test('a whole session: probe, boot block, service mode, the slider, exit', async () => {
  const port = new FakeSerialPort();
  const phone = new JsPhone(port);
  await withCore(port, async (rig) => {
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    const ready = await rig.state((s) => s.timerOn);
    assert.equal(ready.status, 'Servicemode ready (S45)');
    assert.equal(ready.largeCaption, 'exit servicemode');
    assert.equal(ready.sliderEnabled, true);
    assert.equal(ready.saveShown, true);
    // Opened once, with the service line: no re-open drops DTR and RTS before the probe.
    assert.deepEqual(port.opens.map((o) => [o.baudRate, o.dataBits, o.stopBits, o.parity]),
                     [[57600, 8, 2, 'none']]);
    assert.deepEqual(port.signals.at(-1), {dataTerminalReady: true, requestToSend: true});

    rig.send({type: 'contrast', value: 0x2A});
    await rig.until(() => phone.contrast === 0x2A, 'the phone showing 2A');
    const moved = await rig.state((s) => s.sliderPosition === 0x2A);
    assert.equal(moved.contrastCaption, 'contrast: 0x2A');

    // "save" stores the slider's value in the block and reads it back; "reset" reads the
    // stored block again.
    rig.send({type: 'save'});
    const saved = await rig.state((s) => s.status.startsWith('saved'));
    assert.equal(saved.status, 'saved: the phone stores contrast 0x2A');
    assert.deepEqual(phone.block, [0x2A, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    rig.send({type: 'reset'});
    await rig.until(() => phone.frames.filter((f) => f === 'read-block').length === 3, 'the block read again');
    const reset = await rig.state((s) => !s.busy && s.resetShown);
    assert.equal(reset.sliderPosition, 0x2A);

    rig.send({type: 'exit'});
    await rig.state((s) => s.largeCaption === 'start service mode' && !s.busy);
    await rig.until(() => !port.isOpen, 'the port closed');
    assert.equal(wire(port), [
      '55 55 55',                          // two probes unanswered, the third gets A0
      kBootBlock,
      '02 01 03 14', '02 01 03 14',        // ping until ready, then once more
      '0E 01 0F 07',                       // phone info
      '14 08 1C 14 8F 13 00 00 0A 00 82',  // read block
      '05 02 07 10 2A',                    // the slider's value
      '14 07 13 11 8F 13 0A 00 00 87',     // save: write prepare
      '14 10 04 12 8F 13 00 00 2A 01 02 03 04 05 06 07 08 09 A5',  // the block
      '14 08 1C 14 8F 13 00 00 0A 00 82',  // read back
      '14 08 1C 14 8F 13 00 00 0A 00 82',  // reset
      '0E 01 0F 04',                       // exit
    ].join(' '));
    assert.deepEqual(rig.notices(), []);
  });
});

// The driver's reads under the service mode's time-outs (a read of n bytes: 500 + 100 n ms
// in all, 100 ms at most between two bytes) as the phone's answers come late, in pieces or
// garbled.
test('answers late, in pieces or garbled: what the start makes of them', async (t) => {
  const cases = [
    {name: 'the ping answered 300 ms late', kind: 'ping', late: 300, status: 'Servicemode ready (S45)'},
    {name: 'the model in two pieces 40 ms apart', kind: 'phone-info', split: 40, status: 'Servicemode ready (S45)'},
    // Only the model text (bytes 4 to 15) is judged: a garbled head is still the model,
    // an answer cut short of its text is none.
    {name: 'the model\'s head garbled', kind: 'phone-info', garble: true, status: 'Servicemode ready (S45)'},
    {name: 'the model cut short every time', kind: 'phone-info', cut: 8, status: 'Servicemode ready (model unknown)'},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const port = new FakeSerialPort();
      const phone = new JsPhone(port, {
        distort: (kind, bytes) => {
          if (kind !== c.kind) return bytes;
          if (c.garble) return [bytes[0], bytes[1] ^ 0xFF, ...bytes.slice(2)];
          if (c.cut) return bytes.slice(0, c.cut);
          if (c.late) {
            port.send(bytes, c.late);
          } else {
            port.send(bytes.slice(0, 6));
            port.send(bytes.slice(6), c.split);
          }
          return [];
        },
      });
      await withCore(port, async (rig) => {
        rig.send({type: 'start', portText: 'USB 0403:6001'});
        const ready = await rig.state((s) => s.timerOn);
        assert.equal(ready.status, c.status);
        assert.ok(phone.frames.includes('read-block'));
      });
    });
  }
});

// A click that would start an exchange while one runs waits until it has returned, as the
// window's session defers it: the frames never interleave, and a second start is refused.
test('clicks while the core is busy wait their turn', async () => {
  const port = new FakeSerialPort();
  const phone = new JsPhone(port);
  await withCore(port, async (rig) => {
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    await rig.state((s) => s.timerOn);
    rig.send({type: 'save'});
    rig.send({type: 'exit'});
    await rig.state((s) => s.largeCaption === 'start service mode' && !s.busy);
    assert.equal(port.opens.length, 1);  // one start, one open
    assert.deepEqual(phone.frames.slice(-4), ['write-prepare', 'write-block', 'read-block', 'exit']);
    assert.deepEqual(rig.notices(), []);
  });
});

// "save" pressed right after the slider moved, before its tick: the block stores the new
// value, and the display follows at the next tick after the save.
test('a save right after a slider move: the phone stores and shows the new value', async () => {
  const port = new FakeSerialPort();
  const phone = new JsPhone(port);
  await withCore(port, async (rig) => {
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    await rig.state((s) => s.timerOn);
    rig.send({type: 'contrast', value: 0x31});
    rig.send({type: 'save'});
    const saved = await rig.state((s) => s.status.startsWith('saved'));
    assert.equal(saved.status, 'saved: the phone stores contrast 0x31');
    assert.equal(phone.block[0], 0x31);
    await rig.until(() => phone.contrast === 0x31, 'the phone showing 31');
  });
});

// The trace the page offers as a download: JSON lines from the trace's start record on,
// while it is recorded, and none after it is stopped.
test('the trace goes to the page while it is on', async () => {
  const port = new FakeSerialPort();
  new JsPhone(port, {probesBeforeOn: Infinity});
  await withCore(port, async (rig) => {
    rig.send({type: 'trace', on: true});
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    await rig.next((m) => m.type === 'trace-line' && JSON.parse(m.text).frame === 'probe');
    const lines = rig.messages.filter((m) => m.type === 'trace-line').map((m) => JSON.parse(m.text));
    assert.equal(lines[0].event, 'start');
    assert.equal(lines[0].program, 'phone-contrast-web');
    const write = lines.find((l) => l.event === 'write');
    assert.deepEqual([write.frame, write.bytes, write.ok], ['probe', '55', true]);

    const offSent = rig.messages.length;
    rig.send({type: 'trace', on: false});
    rig.send({type: 'cancel'});
    // The worker takes its messages in order: nothing it traced comes after this state.
    const idle = await rig.next((m) => m.type === 'state' && m.state.largeCaption === 'start service mode' &&
                                       !m.state.busy && m.state.startReachable, offSent);
    const stopped = rig.messages.indexOf(idle);
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    await rig.until(() => port.opens.length === 2 && port.wire.length >= 3, 'probes of a second start');
    assert.deepEqual(rig.messages.slice(stopped).filter((m) => m.type === 'trace-line'), []);
  });
});
