// SPDX-License-Identifier: GPL-3.0-or-later
// The core in its worker when the phone or the port does not do what a start needs: a
// cancel while it waits, a refused boot, an open that fails, a port pulled, a stream that
// a framing error ends, a write the port never finishes, and the page going meanwhile.
import {test} from 'node:test';
import assert from 'node:assert/strict';

import {FakeSerialPort} from './fake-port.mjs';
import {JsPhone} from './js-phone.mjs';
import {withCore} from './rig.mjs';

const wire = (port) => port.wire.join(' ');
const kIdle = (s) => s.largeCaption === 'start service mode' && !s.busy && s.startReachable;

async function inServiceMode(rig) {
  rig.send({type: 'start', portText: 'USB 0403:6001'});
  return rig.state((s) => s.timerOn);
}

test('cancel while the phone is still off ends the probe and lets the port go', async () => {
  const port = new FakeSerialPort();
  new JsPhone(port, {probesBeforeOn: Infinity});
  await withCore(port, async (rig) => {
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    await rig.state((s) => s.status === 'waiting for power on...');
    await rig.until(() => port.wire.length >= 2, 'two probes');
    rig.send({type: 'cancel'});
    const idle = await rig.state(kIdle);
    assert.equal(idle.status, '');
    await rig.until(() => !port.isOpen, 'the port closed');
    assert.match(wire(port), /^55( 55)*$/);
    assert.deepEqual(rig.notices(), []);
  });
});

test('a boot block the phone does not take: the message, and "cancel" stays up', async () => {
  const port = new FakeSerialPort();
  const phone = new JsPhone(port, {answersBootBlock: false});
  await withCore(port, async (rig) => {
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    const box = await rig.next((m) => m.type === 'notice');
    assert.equal(box.text, 'error starting servicemode');
    await rig.until(() => !port.isOpen, 'the port closed');
    assert.deepEqual(phone.frames, ['boot-block']);
    const waiting = await rig.state((s) => !s.busy);
    assert.equal(waiting.largeCaption, 'cancel');
    rig.send({type: 'cancel'});
    await rig.state(kIdle);
  });
});

test('an open the browser refuses is a port error of its kind', async (t) => {
  const cases = [
    {name: 'held by another program', error: new DOMException('Failed to open serial port.', 'NetworkError'), kind: 'Busy'},
    {name: 'open in another tab', error: new DOMException('The port is already open.', 'InvalidStateError'), kind: 'Busy'},
    {name: 'not allowed', error: new DOMException('Access denied.', 'SecurityError'), kind: 'AccessDenied'},
    {name: 'no port chosen', port: null, kind: 'NotFound'},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const port = c.port === null ? null : new FakeSerialPort();
      if (port) port.openError = c.error;
      await withCore(port, async (rig) => {
        rig.send({type: 'start', portText: 'USB 0403:6001'});
        const box = await rig.next((m) => m.type === 'notice');
        assert.equal(box.caption, 'COM Port Error');
        assert.equal(box.text, 'Error opening the port: USB 0403:6001. Port already in use?');
        assert.equal(box.failure.kind, c.kind);
        if (c.error) assert.match(box.failure.reason, new RegExp(c.error.name));
        await rig.state(kIdle);
      });
    });
  }
});

// The browser tells a pulled cable by the read's NetworkError and by 'disconnect', in
// either order; with the slider at rest no exchange would find it.
const kPullOrders = ['read-first', 'disconnect-first'];

test('a port pulled in service mode ends it at once: one box, no exit frame, the port closed', async (t) => {
  for (const order of kPullOrders) {
    await t.test(order, async () => {
      const port = new FakeSerialPort();
      new JsPhone(port);
      await withCore(port, async (rig) => {
        await inServiceMode(rig);
        const sent = port.wire.length;
        port.pull({order});
        const box = await rig.next((m) => m.type === 'notice');
        assert.equal(box.text, 'Error sending commands to COM Port');
        assert.equal(box.failure.kind, 'Gone');
        assert.match(box.failure.reason, /pulled/);
        const idle = await rig.state(kIdle);
        assert.equal(idle.sliderEnabled, false);
        await rig.until(() => !port.isOpen, 'the page letting go of the port');
        // The rest of the pull arrives; it tells nothing more.
        await new Promise((resolve) => setTimeout(resolve, 400));
        assert.equal(rig.notices().length, 1);
        assert.equal(port.wire.length, sent, 'nothing written after the pull, the exit frame neither');
      });
    });
  }
});

test('a port pulled as the slider moves is told once, and service mode ends', async () => {
  const port = new FakeSerialPort();
  new JsPhone(port);
  await withCore(port, async (rig) => {
    await inServiceMode(rig);
    port.pull({laterMs: 0});
    rig.send({type: 'contrast', value: 0x30});
    const box = await rig.next((m) => m.type === 'notice');
    assert.equal(box.failure.kind, 'Gone');
    await rig.state(kIdle);
    await new Promise((resolve) => setTimeout(resolve, 400));
    assert.equal(rig.notices().length, 1);
  });
});

test('a port pulled while probing ends the start with the read\'s message', async (t) => {
  for (const order of kPullOrders) {
    await t.test(order, async () => {
      const port = new FakeSerialPort();
      new JsPhone(port, {probesBeforeOn: Infinity});
      await withCore(port, async (rig) => {
        rig.send({type: 'start', portText: 'USB 0403:6001'});
        await rig.until(() => port.wire.length >= 1, 'a probe');
        port.pull({order});
        const box = await rig.next((m) => m.type === 'notice');
        assert.match(box.text, /^(can't read from COM Port|Error sending commands to COM Port)$/);
        assert.equal(box.failure.kind, 'Gone');
        const idle = await rig.state(kIdle);
        assert.equal(idle.status, '');
        await new Promise((resolve) => setTimeout(resolve, 400));
        assert.equal(rig.notices().length, 1);
        await rig.until(() => !port.isOpen, 'the page letting go of the port');
      });
    });
  }
});

test('a framing error mid-answer: the next stream is read, the loss is traced', async () => {
  const port = new FakeSerialPort();
  let cut = false;
  new JsPhone(port, {
    distort: (kind, bytes) => {
      if (kind !== 'read-block' || cut) return bytes;
      cut = true;
      port.send(bytes.slice(0, 6));
      setTimeout(() => port.lineError('FramingError'), 20);
      return [];
    },
  });
  await withCore(port, async (rig) => {
    rig.send({type: 'trace', on: true});
    const ready = await inServiceMode(rig);
    assert.equal(ready.status, 'Servicemode ready (S45)');
    const lost = await rig.next((m) => m.type === 'trace-line' && m.text.includes('FramingError'));
    assert.equal(JSON.parse(lost.text).event, 'web-serial');
    // The block was read again on the new stream and proven.
    assert.equal(port.wire.filter((w) => w.startsWith('14 08 1C 14')).length, 2);
  });
});

test('a write the port never finishes ends at its time limit', async () => {
  const port = new FakeSerialPort();
  new JsPhone(port);
  port.stallWrites = true;
  await withCore(port, async (rig) => {
    rig.send({type: 'start', portText: 'USB 0403:6001'});
    const box = await rig.next((m) => m.type === 'notice');
    assert.equal(box.text, 'Error sending commands to COM Port');
    await rig.state(kIdle);
  });
});

test('the page going: the phone is let go, then "closed"', async (t) => {
  await t.test('while probing', async () => {
    const port = new FakeSerialPort();
    new JsPhone(port, {probesBeforeOn: Infinity});
    await withCore(port, async (rig) => {
      rig.send({type: 'start', portText: 'USB 0403:6001'});
      await rig.until(() => port.wire.length >= 1, 'a probe');
      rig.send({type: 'close'});
      await rig.next((m) => m.type === 'closed');
      await rig.until(() => !port.isOpen, 'the port closed');
      assert.match(wire(port), /^55( 55)*$/);
    });
  });
  await t.test('in service mode', async () => {
    const port = new FakeSerialPort();
    const phone = new JsPhone(port);
    await withCore(port, async (rig) => {
      await inServiceMode(rig);
      rig.send({type: 'close'});
      await rig.next((m) => m.type === 'closed');
      assert.equal(port.wire.at(-1), '0E 01 0F 04');
      assert.equal(phone.frames.at(-1), 'exit');
    });
  });
});
