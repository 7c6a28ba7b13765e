// SPDX-License-Identifier: GPL-3.0-or-later
// The page: it draws the session's state as the worker reports it and passes on what the
// user does. Which button shows, what the status line says and what a click means for the
// phone are the core's decisions; the page only keeps the port list and its own settings.
import { attachSerialHost, choosePort, portLabel, webSerialAvailable } from './serial-host.js';

// The worker's messages (worker-protocol.js, loaded before this module).
const { toWorker, fromWorker } = globalThis.workerProtocol;

const $ = (id) => document.getElementById(id);

// The settings the window keeps in its settings file live in the browser's storage: the
// detection flag and the remembered adapter (its USB ids; a browser shows no port names).
const settings = {
  read(key, fallback) {
    try {
      const text = localStorage.getItem(`phone-contrast.${key}`);
      return text === null ? fallback : JSON.parse(text);
    } catch {
      return fallback;  // storage switched off, or a value written by hand
    }
  },
  write(key, value) {
    try {
      localStorage.setItem(`phone-contrast.${key}`, JSON.stringify(value));
    } catch {
      // Without storage the page works as well; it only forgets between visits.
    }
  },
};

// The window's slider keys, with the steps the core gives (the ready message's front): the
// arrow keys move a line step, the page keys a page step, Home and End go to the ends.
const sliderKeys = (front) => ({
  ArrowRight: (v) => v + front.lineStep, ArrowUp: (v) => v + front.lineStep,
  ArrowLeft: (v) => v - front.lineStep, ArrowDown: (v) => v - front.lineStep,
  PageUp: (v) => v + front.pageStep, PageDown: (v) => v - front.pageStep,
  Home: () => 0, End: (v, max) => max,
});

function setText(element, text) {
  // An unchanged status is not announced again.
  if (element.textContent !== text) element.textContent = text;
}

// What the parts of the page share: the worker, the controls, and what the worker said.
function newPage(worker) {
  return {
    worker,
    ui: {
      window: $('window'), port: $('port'), autoDetect: $('auto-detect'), choose: $('choose-port'),
      large: $('large'), slider: $('contrast'), left: $('left-caption'), right: $('right-caption'),
      caption: $('contrast-caption'), reset: $('reset'), save: $('save'), status: $('status'),
      traceOn: $('trace-on'), saveTrace: $('save-trace'), ticks: $('ticks'),
    },
    ready: false,
    front: null,          // the core's steps and tick (the ready message)
    state: null,          // the last state the worker sent
    ports: [],            // the granted ports, in the list's order
    sessionPort: null,    // the port of the start under way: the list may change meanwhile
    send(kind, fields) { worker.postMessage(kind.make(fields)); },
  };
}

// --- The port list ---------------------------------------------------------------------

const sameAdapter = (info, adapter) => adapter && info.usbVendorId !== undefined &&
  info.usbVendorId === adapter.usbVendorId && info.usbProductId === adapter.usbProductId;

function portList(page) {
  const { ui } = page;

  function rememberSelected() {
    const port = page.ports[ui.port.selectedIndex];
    if (!port) return;
    const { usbVendorId, usbProductId } = port.getInfo();
    settings.write('adapter', usbVendorId === undefined ? null : { usbVendorId, usbProductId });
  }

  // Fills the list with the granted ports and selects `keep` if still granted, else the
  // remembered adapter, else the first USB adapter, else the first. Two adapters of one kind
  // get numbers to tell them apart. A browser that grants every port (a managed policy)
  // lists the machine's built-in and empty UART slots ahead of the adapter a cable is on.
  async function fill(keep) {
    page.ports = await navigator.serial.getPorts();
    const seen = new Map();
    ui.port.replaceChildren(...page.ports.map((port) => {
      const label = portLabel(port);
      const n = (seen.get(label) ?? 0) + 1;
      seen.set(label, n);
      return new Option(n > 1 ? `${label} (${n})` : label);
    }));
    const adapter = settings.read('adapter', null);
    let index = page.ports.indexOf(keep);
    if (index < 0) index = page.ports.findIndex((port) => sameAdapter(port.getInfo(), adapter));
    if (index < 0) index = page.ports.findIndex((port) => port.getInfo().usbVendorId !== undefined);
    ui.port.selectedIndex = index >= 0 ? index : (page.ports.length ? 0 : -1);
  }
  const selected = () => page.ports[ui.port.selectedIndex];

  ui.choose.addEventListener('click', async () => {
    let port;
    try {
      port = await choosePort();
    } catch {
      return;  // the chooser was closed without a choice
    }
    await fill(port);
    rememberSelected();
  });
  ui.port.addEventListener('change', rememberSelected);

  // With detection on the list follows the adapters as they are plugged and pulled, and a
  // plugged remembered adapter is selected; with it off the list changes only on a choice.
  ui.autoDetect.checked = settings.read('autoDetect', true);
  ui.autoDetect.addEventListener('change', () => {
    settings.write('autoDetect', ui.autoDetect.checked);
    fill(selected());
  });
  for (const kind of ['connect', 'disconnect']) {
    navigator.serial.addEventListener(kind, (event) => {
      if (!ui.autoDetect.checked) return;
      const plugged = kind === 'connect' &&
        sameAdapter(event.target.getInfo?.() ?? {}, settings.read('adapter', null));
      fill(plugged ? event.target : selected());
    });
  }
  return { fill };
}

// --- The session's buttons -------------------------------------------------------------

// The large button is never `disabled`: a disabled button drops the keyboard focus, and a
// keyboard user stays on this place as its caption changes (as in the window). What a
// click asks for is the kind the core gave the button.
function sessionButtons(page) {
  const { ui } = page;
  const largeUsable = () => ui.large.getAttribute('aria-disabled') !== 'true';
  ui.large.addEventListener('click', () => {
    const button = page.state?.largeButton;
    if (!button || !largeUsable()) return;
    if (button === 'start') {
      page.sessionPort = page.ports[ui.port.selectedIndex] ?? null;
      const option = ui.port.options[ui.port.selectedIndex];
      page.send(toWorker.start, { portText: option ? option.text : '' });
    } else {
      page.send(button === 'cancel' ? toWorker.cancel : toWorker.exit);
    }
  });
  ui.reset.addEventListener('click', () => page.send(toWorker.reset));
  ui.save.addEventListener('click', () => page.send(toWorker.save));
}

// --- The slider ------------------------------------------------------------------------

// The slider shows what the user moved it to until the core has caught up: a state made
// before the core read the user's latest position must not pull the slider back.
function contrastSlider(page) {
  const { ui } = page;
  let position = 0;         // as the user last set it or the core drew it
  let sentPositions = [];   // positions sent to the core that no state has shown yet

  function send(value) {
    const next = Math.min(Number(ui.slider.max), Math.max(0, value));
    ui.slider.value = String(next);
    if (next === position) return;
    position = next;
    sentPositions.push(next);
    page.send(toWorker.contrast, { value: next });
  }
  ui.slider.addEventListener('input', () => send(Number(ui.slider.value)));
  ui.slider.addEventListener('keydown', (event) => {
    const step = page.front && sliderKeys(page.front)[event.key];
    if (!step || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();  // the browser's own steps differ from the window's
    send(step(position, Number(ui.slider.max)));
  });

  function drawTicks(max) {
    const every = page.front?.tickEvery;
    if (!every || ui.ticks.dataset.max === String(max)) return;
    ui.ticks.dataset.max = String(max);
    const values = [];
    for (let v = 0; v < max; v += every) values.push(v);
    values.push(max);
    ui.ticks.replaceChildren(...values.map((v) => new Option('', String(v))));
  }

  function draw(s) {
    ui.slider.max = String(s.sliderMaximum);
    drawTicks(s.sliderMaximum);
    const seen = sentPositions.indexOf(s.sliderPosition);
    if (seen >= 0) sentPositions.splice(0, seen + 1);
    if (!s.sliderEnabled) sentPositions = [];
    if (sentPositions.length === 0) position = s.sliderPosition;
    ui.slider.value = String(position);
    ui.slider.disabled = !s.sliderEnabled;
    ui.slider.setAttribute('aria-valuetext', s.contrastCaption);
    setText(ui.left, s.leftCaption);
    setText(ui.right, s.rightCaption);
    setText(ui.caption, s.contrastCaption);
  }
  return { draw };
}

// --- The state -------------------------------------------------------------------------

function stateDrawing(page, slider) {
  const { ui } = page;
  return function draw() {
    const s = page.state;
    if (!s) return;
    const focused = document.activeElement;
    setText(ui.status, s.status);
    setText(ui.large, s.largeCaption);
    ui.large.setAttribute('aria-disabled',
      String(!page.ready || (s.largeButton === 'start' && !s.startReachable)));
    ui.reset.hidden = !s.resetShown;
    ui.save.hidden = !s.saveShown;
    slider.draw(s);
    document.body.classList.toggle('busy', Boolean(s.busy));
    ui.window.setAttribute('aria-busy', String(Boolean(s.busy)));
    // A keyboard user whose button was just hidden goes on from the large button place,
    // as in the window, instead of falling back to the top of the page.
    if (focused && focused !== document.body && focused.closest('#window') &&
        (focused.hidden || focused.disabled)) {
      ui.large.focus();
    }
  };
}

// --- Notices: one modal box at a time, in the order the core sent them -----------------

function noticeBoxes(page) {
  const dialog = $('notice');
  const waiting = [];
  let shown = null;
  let focusBefore = null;   // the control that had the focus before the first box

  // Each box is named by its kind, as a window's title bar: a port error by its caption,
  // every other by the program's name; its text is its description.
  function showNext() {
    if (shown || waiting.length === 0) return;
    shown = waiting.shift();
    if (!dialog.open) focusBefore = document.activeElement;
    setText($('notice-caption'), shown.caption || 'Phone Contrast');
    setText($('notice-text'), shown.text ?? '');
    const labels = Array.isArray(shown.buttons) && shown.buttons.length
      ? shown.buttons.map((b) => (typeof b === 'string' ? b : b.label ?? b.text ?? 'OK'))
      : ['OK'];
    $('notice-buttons').replaceChildren(...labels.map((label) => {
      const button = document.createElement('button');
      button.value = label;
      button.textContent = label;
      return button;
    }));
    dialog.returnValue = '';
    dialog.showModal();
  }
  // Closed by a button or by Escape: the core waits for this answer either way.
  dialog.addEventListener('close', () => {
    if (!shown) return;
    page.send(toWorker.noticeDone, { id: shown.id });
    shown = null;
    showNext();
    if (shown) return;
    // Back to the control that had the focus, or, when the session hid or disabled it
    // meanwhile, to the large button place.
    const back = focusBefore;
    focusBefore = null;
    if (back && back.isConnected && back !== document.body && !back.hidden && !back.disabled) back.focus();
    else if (back && back !== document.body) page.ui.large.focus();
  });
  return {
    add(notice) {
      waiting.push(notice);
      showNext();
    },
  };
}

// --- The trace: recorded on demand, saved as a file ------------------------------------

function traceRecorder(page) {
  const { ui } = page;
  let lines = [];
  ui.traceOn.addEventListener('change', () => {
    if (ui.traceOn.checked) lines = [];
    ui.saveTrace.disabled = lines.length === 0;
    page.send(toWorker.trace, { on: ui.traceOn.checked });
  });
  ui.saveTrace.addEventListener('click', () => {
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([lines.map((l) => `${l}\n`).join('')],
      { type: 'application/x-ndjson' }));
    link.download = `phone-contrast-trace-${stamp}.jsonl`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  });
  return {
    add(text) {
      lines.push(text);
      ui.saveTrace.disabled = false;
    },
  };
}

// --- The worker ------------------------------------------------------------------------

function listenToWorker(page, { draw, notices, trace }) {
  const { worker, ui } = page;
  worker.addEventListener('message', ({ data }) => {
    switch (data?.type) {
      case fromWorker.ready.type:
        page.ready = true;
        page.front = data.front;
        performance.mark('core-ready');  // the page's load to a usable start, for the benchmark
        document.body.dataset.ready = 'true';
        draw();
        break;
      case fromWorker.state.type:
        page.state = { ...data.state };
        draw();
        break;
      case fromWorker.notice.type:
        notices.add(data);
        break;
      case fromWorker.traceLine.type:
        trace.add(data.text);
        break;
      default:
        break;  // the serial host's messages and 'closed'
    }
  });
  worker.addEventListener('error', (event) => {
    page.ready = false;
    ui.large.setAttribute('aria-disabled', 'true');
    setText(ui.status, `the program could not be loaded: ${event.message ?? 'unknown error'}`);
  });
}

// The window lets the phone go before it closes; a page cannot wait for that, the browser
// ends the worker with it. So while a session runs the browser asks before leaving, and a
// page that goes anyway still asks the worker to let the phone go.
function guardLeaving(page) {
  window.addEventListener('beforeunload', (event) => {
    if (page.state && (page.state.stopShown || page.state.exitShown)) event.preventDefault();
  });
  window.addEventListener('pagehide', () => page.send(toWorker.close));
}

function start() {
  if (!webSerialAvailable()) {
    $('no-serial').hidden = false;
    return;
  }
  $('window').hidden = false;
  const page = newPage(new Worker('core-worker.js'));
  attachSerialHost(page.worker, { getPort: () => page.sessionPort });
  const ports = portList(page);
  sessionButtons(page);
  const draw = stateDrawing(page, contrastSlider(page));
  listenToWorker(page, { draw, notices: noticeBoxes(page), trace: traceRecorder(page) });
  guardLeaving(page);
  ports.fill(null);
}

start();
