// SPDX-License-Identifier: GPL-3.0-or-later
// The page: it draws the session's state as the worker reports it and passes on what the
// user does. Which button shows, what the status line says and what a click means for the
// phone are the core's decisions; the page only keeps the port list and its own settings.
import { attachSerialHost, choosePort, portLabel, webSerialAvailable } from './serial-host.js';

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

// What a click on the large button place asks for, by the caption the core gave it.
const largeActions = {
  'start service mode': 'start',
  cancel: 'cancel',
  'exit servicemode': 'exit',
};

// The window's slider: the arrow keys move 1, the page keys 2, Home and End go to the ends.
const sliderKeys = {
  ArrowRight: (v) => v + 1, ArrowUp: (v) => v + 1,
  ArrowLeft: (v) => v - 1, ArrowDown: (v) => v - 1,
  PageUp: (v) => v + 2, PageDown: (v) => v - 2,
  Home: () => 0, End: (v, max) => max,
};

function start() {
  if (!webSerialAvailable()) {
    $('no-serial').hidden = false;
    return;
  }
  $('window').hidden = false;

  const worker = new Worker('core-worker.js');
  const ui = {
    port: $('port'), autoDetect: $('auto-detect'), choose: $('choose-port'), large: $('large'),
    slider: $('contrast'), left: $('left-caption'), right: $('right-caption'),
    caption: $('contrast-caption'), reset: $('reset'), save: $('save'), status: $('status'),
    traceOn: $('trace-on'), saveTrace: $('save-trace'), ticks: $('ticks'),
  };
  let ready = false;
  let state = null;
  let ports = [];           // the granted ports, in the list's order
  let sessionPort = null;   // the port of the start under way: the list may change meanwhile
  let position = 0;         // the slider's position as the user last set it or the core drew it
  let sentPositions = [];   // positions sent to the core that no state has shown yet
  let traceLines = [];

  attachSerialHost(worker, { getPort: () => sessionPort });

  // --- The port list -------------------------------------------------------------------

  const sameAdapter = (info, adapter) => adapter && info.usbVendorId !== undefined &&
    info.usbVendorId === adapter.usbVendorId && info.usbProductId === adapter.usbProductId;

  function rememberSelected() {
    const port = ports[ui.port.selectedIndex];
    if (!port) return;
    const { usbVendorId, usbProductId } = port.getInfo();
    settings.write('adapter', usbVendorId === undefined ? null : { usbVendorId, usbProductId });
  }

  // Fills the list with the granted ports and selects `keep` if still granted, else the
  // remembered adapter, else the first. Two adapters of one kind get numbers to tell them apart.
  async function fillPorts(keep) {
    ports = await navigator.serial.getPorts();
    const seen = new Map();
    ui.port.replaceChildren(...ports.map((port) => {
      const label = portLabel(port);
      const n = (seen.get(label) ?? 0) + 1;
      seen.set(label, n);
      return new Option(n > 1 ? `${label} (${n})` : label);
    }));
    const adapter = settings.read('adapter', null);
    let index = ports.indexOf(keep);
    if (index < 0) index = ports.findIndex((port) => sameAdapter(port.getInfo(), adapter));
    ui.port.selectedIndex = index >= 0 ? index : (ports.length ? 0 : -1);
  }

  ui.choose.addEventListener('click', async () => {
    let port;
    try {
      port = await choosePort();
    } catch {
      return;  // the chooser was closed without a choice
    }
    await fillPorts(port);
    rememberSelected();
  });
  ui.port.addEventListener('change', rememberSelected);

  // With detection on the list follows the adapters as they are plugged and pulled, and a
  // plugged remembered adapter is selected; with it off the list changes only on a choice.
  ui.autoDetect.checked = settings.read('autoDetect', true);
  ui.autoDetect.addEventListener('change', () => {
    settings.write('autoDetect', ui.autoDetect.checked);
    fillPorts(ports[ui.port.selectedIndex]);
  });
  for (const kind of ['connect', 'disconnect']) {
    navigator.serial.addEventListener(kind, (event) => {
      if (!ui.autoDetect.checked) return;
      const plugged = kind === 'connect' &&
        sameAdapter(event.target.getInfo?.() ?? {}, settings.read('adapter', null));
      fillPorts(plugged ? event.target : ports[ui.port.selectedIndex]);
    });
  }

  // --- The session's controls ----------------------------------------------------------

  // The large button is never `disabled`: a disabled button drops the keyboard focus, and
  // a keyboard user stays on this place as its caption changes (as in the window).
  const largeUsable = () => ui.large.getAttribute('aria-disabled') !== 'true';
  ui.large.addEventListener('click', () => {
    const action = largeActions[ui.large.textContent];
    if (!action || !largeUsable()) return;
    if (action === 'start') {
      sessionPort = ports[ui.port.selectedIndex] ?? null;
      const option = ui.port.options[ui.port.selectedIndex];
      worker.postMessage({ type: 'start', portText: option ? option.text : '' });
    } else {
      worker.postMessage({ type: action });
    }
  });
  ui.reset.addEventListener('click', () => worker.postMessage({ type: 'reset' }));
  ui.save.addEventListener('click', () => worker.postMessage({ type: 'save' }));

  function sendPosition(value) {
    const next = Math.min(Number(ui.slider.max), Math.max(0, value));
    ui.slider.value = String(next);
    if (next === position) return;
    position = next;
    sentPositions.push(next);
    worker.postMessage({ type: 'contrast', value: next });
  }
  ui.slider.addEventListener('input', () => sendPosition(Number(ui.slider.value)));
  ui.slider.addEventListener('keydown', (event) => {
    const step = sliderKeys[event.key];
    if (!step || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();  // the browser's own steps differ from the window's
    sendPosition(step(position, Number(ui.slider.max)));
  });

  // --- Drawing the state ---------------------------------------------------------------

  function setText(element, text) {
    // An unchanged status is not announced again.
    if (element.textContent !== text) element.textContent = text;
  }

  function drawTicks(max) {
    if (ui.ticks.dataset.max === String(max)) return;
    ui.ticks.dataset.max = String(max);
    const values = [];
    for (let v = 0; v < max; v += 8) values.push(v);
    values.push(max);
    ui.ticks.replaceChildren(...values.map((v) => new Option('', String(v))));
  }

  // The slider shows what the user moved it to until the core has caught up: a state made
  // before the core read the user's latest position must not pull the slider back.
  function drawSlider(s) {
    ui.slider.max = String(s.sliderMaximum);
    drawTicks(s.sliderMaximum);
    const seen = sentPositions.indexOf(s.sliderPosition);
    if (seen >= 0) sentPositions.splice(0, seen + 1);
    if (!s.sliderEnabled) sentPositions = [];
    if (sentPositions.length === 0) position = s.sliderPosition;
    ui.slider.value = String(position);
    ui.slider.disabled = !s.sliderEnabled;
    ui.slider.setAttribute('aria-valuetext', s.contrastCaption);
  }

  function draw() {
    if (!state) return;
    const s = state;
    const focused = document.activeElement;
    setText(ui.status, s.status);
    setText(ui.large, s.largeCaption);
    ui.large.setAttribute('aria-disabled',
      String(!ready || (s.largeCaption === 'start service mode' && !s.startReachable)));
    ui.reset.hidden = !s.resetShown;
    ui.save.hidden = !s.saveShown;
    drawSlider(s);
    setText(ui.left, s.leftCaption);
    setText(ui.right, s.rightCaption);
    setText(ui.caption, s.contrastCaption);
    document.body.classList.toggle('busy', Boolean(s.busy));
    $('window').setAttribute('aria-busy', String(Boolean(s.busy)));
    // A keyboard user whose button was just hidden goes on from the large button place,
    // as in the window, instead of falling back to the top of the page.
    if (focused && focused !== document.body && focused.closest('#window') &&
        (focused.hidden || focused.disabled)) {
      ui.large.focus();
    }
  }

  // --- Notices: one modal box at a time, in the order the core sent them ---------------

  const dialog = $('notice');
  const notices = [];
  let shownNotice = null;

  let focusBefore = null;   // the control that had the focus before the first box

  // Each box is named by its kind, as a window's title bar: a port error by its caption,
  // every other by the program's name; its text is its description.
  function showNextNotice() {
    if (shownNotice || notices.length === 0) return;
    shownNotice = notices.shift();
    if (!dialog.open) focusBefore = document.activeElement;
    setText($('notice-caption'), shownNotice.caption || 'Phone Contrast');
    setText($('notice-text'), shownNotice.text ?? '');
    const labels = Array.isArray(shownNotice.buttons) && shownNotice.buttons.length
      ? shownNotice.buttons.map((b) => (typeof b === 'string' ? b : b.label ?? b.text ?? 'OK'))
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
    if (!shownNotice) return;
    worker.postMessage({ type: 'notice-done', id: shownNotice.id });
    shownNotice = null;
    showNextNotice();
    if (shownNotice) return;
    // Back to the control that had the focus, or, when the session hid or disabled it
    // meanwhile, to the large button place.
    const back = focusBefore;
    focusBefore = null;
    if (back && back.isConnected && back !== document.body && !back.hidden && !back.disabled) back.focus();
    else if (back && back !== document.body) ui.large.focus();
  });

  // --- The trace: recorded on demand, saved as a file ----------------------------------

  ui.traceOn.addEventListener('change', () => {
    if (ui.traceOn.checked) traceLines = [];
    ui.saveTrace.disabled = traceLines.length === 0;
    worker.postMessage({ type: 'trace', on: ui.traceOn.checked });
  });
  ui.saveTrace.addEventListener('click', () => {
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([traceLines.map((l) => `${l}\n`).join('')],
      { type: 'application/x-ndjson' }));
    link.download = `phone-contrast-trace-${stamp}.jsonl`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  });

  // --- The worker ----------------------------------------------------------------------

  worker.addEventListener('message', ({ data }) => {
    switch (data?.type) {
      case 'ready':
        ready = true;
        performance.mark('core-ready');  // the page's load to a usable start, for the benchmark
        document.body.dataset.ready = 'true';
        draw();
        break;
      case 'state':
        state = { ...data.state };
        draw();
        break;
      case 'notice':
        notices.push(data);
        showNextNotice();
        break;
      case 'trace-line':
        traceLines.push(data.text);
        ui.saveTrace.disabled = false;
        break;
      default:
        break;  // the serial host's messages and 'closed'
    }
  });
  worker.addEventListener('error', (event) => {
    ready = false;
    ui.large.setAttribute('aria-disabled', 'true');
    setText(ui.status, `the program could not be loaded: ${event.message ?? 'unknown error'}`);
  });
  // The window lets the phone go before it closes; a page cannot wait for that, the browser
  // ends the worker with it. So while a session runs the browser asks before leaving, and
  // a page that goes anyway still asks the worker to let the phone go.
  window.addEventListener('beforeunload', (event) => {
    if (state && (state.stopShown || state.exitShown)) event.preventDefault();
  });
  window.addEventListener('pagehide', () => worker.postMessage({ type: 'close' }));

  fillPorts(null);
}

start();
