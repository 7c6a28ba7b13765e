// SPDX-License-Identifier: GPL-3.0-or-later
// A small stand-in for the real core's worker, for working on the page while the
// WebAssembly core is not built: it speaks the page's messages and walks a session in plain
// JavaScript, just far enough for the page to be drawn in each state. It is never shipped;
// `run.sh --standin` serves it in place of the built core.
const idle = () => ({
  status: '', stopShown: false, exitShown: false, startReachable: true, resetShown: false,
  saveShown: false, sliderEnabled: false, sliderMaximum: 127, sliderPosition: 0,
  leftCaption: 'blue', rightCaption: 'white', contrastCaption: 'contrast: 0x00',
  timerOn: false, saving: false, busy: false,
});
let state = idle();
const caption = (v) => `contrast: 0x${v.toString(16).toUpperCase().padStart(2, '0')}`;
function set(changes) {
  state = { ...state, ...changes };
  const largeCaption = state.exitShown ? 'exit servicemode' : state.stopShown ? 'cancel' : 'start service mode';
  postMessage({ type: 'state', state: { ...state, largeCaption } });
}

// The line, through the page's serial host.
let inbox = [];
let wake = null;
let gone = false;
let tracing = false;
const trace = (event, more) => tracing && postMessage({ type: 'trace-line', text: JSON.stringify({ event, ...more }) });
function serial(op, extra) { postMessage({ type: 'serial', op, ...extra }); }
async function read(count, ms) {
  const end = Date.now() + ms;
  while (inbox.length < count && !gone && Date.now() < end) {
    await new Promise((resolve) => { wake = resolve; setTimeout(resolve, end - Date.now()); });
  }
  if (gone) throw new Error('gone');
  return inbox.splice(0, Math.min(count, inbox.length));
}
function write(bytes) {
  if (gone) throw new Error('gone');
  trace('write', { bytes });
  serial('write', { bytes });
}

let cancelled = false;
let running = false;
let wanted = null;
let sent = null;
const notices = new Map();
let noticeId = 0;
function notice(text) {
  const id = ++noticeId;
  postMessage({ type: 'notice', id, caption: 'Phone Contrast', text, buttons: ['OK'] });
  return new Promise((resolve) => notices.set(id, resolve));
}
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function exchange(frame, length) {
  inbox = [];
  write(frame);
  return read(length, 500);
}

async function startSession() {
  running = true;
  cancelled = false;
  gone = false;
  inbox = [];
  set({ stopShown: true, status: 'waiting for power on...' });
  const opened = new Promise((resolve) => { openDone = resolve; });
  serial('open', { baudRate: 57600 });
  if (!(await opened)) {
    await notice("can't open COM Port");
    return finish();
  }
  try {
    for (;;) {
      if (cancelled) return finish();
      write([0x55]);
      const answer = await read(1, 300);  // generous: the stand-in has no way to resync
      if (answer[0] === 0xa0) break;
    }
    set({ status: 'phone powered on, loading boot...' });
    // A boot block of the right length and check byte; the stand-in's phones run no code.
    const boot = [0x68, ...new Array(104).fill(0x5a), 0];
    write(boot);
    const taken = await read(1, 1000);
    if (taken[0] !== 0xa5) {
      await notice('error starting servicemode');
      serial('close');
      while (!cancelled) await pause(50);
      return finish();
    }
    set({ status: 'boot loaded, reseting phone and wait for boot...' });
    for (;;) {
      if (cancelled) return finish();
      const pong = await exchange([0x02, 0x01, 0x03, 0x14], 5);
      if (pong.length === 5 && pong[4] === 0xaa) break;
    }
    set({ status: 'Servicemode ready (geting mobile)', exitShown: true });
    const info = await exchange([0x0e, 0x01, 0x0f, 0x07], 16);
    const model = String.fromCharCode(...info.slice(4)).replace(/\0.*$/, '').trim();
    const block = await exchange([0x14, 0x08, 0x1c, 0x14, 0x8f, 0x13, 0, 0, 0x0a, 0, 0x82], 15);
    const small = /4[25]|35|50/.test(model);
    const position = block[4] ?? 0;
    sent = wanted = position;
    set({
      status: `Servicemode ready (${model})`, resetShown: true, saveShown: true,
      sliderEnabled: true, sliderMaximum: small ? 63 : 127, sliderPosition: position,
      leftCaption: small ? 'white' : 'blue', rightCaption: small ? 'black' : 'white',
      contrastCaption: caption(position), timerOn: true,
    });
    while (!cancelled) {
      await pause(120);
      if (gone) throw new Error('gone');
      if (wanted !== sent) {
        sent = wanted;
        await exchange([0x05, 0x02, 0x07, 0x10, sent & 0xff], 5);
      }
      if (saveAsked) {
        saveAsked = false;
        const ready = state.status;
        set({ status: 'writing Data', saving: true });
        await exchange([0x14, 0x07, 0x13, 0x11, 0x8f, 0x13, 0x0a, 0, 0, 0x87], 5);
        const data = [sent, ...block.slice(5, 14)];
        const body = [0x8f, 0x13, 0, 0, ...data];
        await exchange([0x14, 0x10, 0x04, 0x12, ...body, body.reduce((a, b) => a ^ b, 0x12)], 5);
        set({ status: ready, saving: false });
      }
    }
    write([0x0e, 0x01, 0x0f, 0x04]);
    return finish();
  } catch {
    await notice("can't read from COM Port");
    return finish();
  }
}
let openDone = null;
let saveAsked = false;
function finish() {
  if (!gone) serial('close');
  running = false;
  set({ ...idle(), sliderMaximum: state.sliderMaximum, sliderPosition: state.sliderPosition,
    leftCaption: state.leftCaption, rightCaption: state.rightCaption, contrastCaption: state.contrastCaption });
}

onmessage = ({ data }) => {
  switch (data.type) {
    case 'start': if (!running) startSession(); break;
    case 'cancel': case 'exit': cancelled = true; wake?.(); break;
    case 'save': saveAsked = true; break;
    case 'reset': break;
    case 'contrast':
      wanted = data.value;
      set({ sliderPosition: data.value, contrastCaption: caption(data.value) });
      break;
    case 'notice-done': notices.get(data.id)?.(); notices.delete(data.id); break;
    case 'trace': tracing = data.on; break;
    case 'close': cancelled = true; postMessage({ type: 'closed' }); break;
    case 'serial':
      if (data.op === 'opened') openDone?.(data.ok);
      if (data.op === 'data') { inbox.push(...data.bytes); trace('read', { bytes: data.bytes }); wake?.(); }
      if (data.op === 'gone') { gone = true; wake?.(); }
      break;
    default: break;
  }
};
postMessage({ type: 'ready' });
set({});
