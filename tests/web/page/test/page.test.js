// SPDX-License-Identifier: GPL-3.0-or-later
// The page in headless Chromium with navigator.serial replaced by a fake adapter whose
// phone is played in the page (lib/fake-serial.js): the whole session from the keyboard and
// the mouse, a cancel while the phone is still off, a pulled cable, a boot block the phone
// refuses, the port list and its remembered adapter, the page of a browser without
// Web Serial, and the page opened as a file. Each state the page reaches is photographed for docs/ when asked.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  expectLarge, expectStatus, focusedId, large, noticeAccessibility, noticeText, openPage, patience, record,
  screenshot, siteDir, startBrowser, startSite, waitForRecord,
} from '../lib/harness.js';

const remembered = { 'phone-contrast.adapter': JSON.stringify({ usbVendorId: 0x0403, usbProductId: 0x6001 }) };
const granted = { granted: true };

let browser;
let site;
before(async () => {
  browser = await startBrowser();
  site = await startSite();
});
after(async () => {
  await browser?.close();
  await site?.close();
});

describe('a whole session', () => {
  test('start, ready with the model, slider keys send the contrast, save, exit', async () => {
    const { page, context, errors } = await openPage(browser, site, { ...granted }, { storage: remembered });
    try {
      // The controls by their accessible names, as a screen reader finds them.
      await page.getByRole('button', { name: 'Choose port', exact: true }).waitFor();
      await page.getByRole('combobox', { name: 'COM port', exact: true }).waitFor();
      await page.getByRole('checkbox', { name: 'auto detect COM Ports', exact: true }).waitFor();
      await page.getByRole('group', { name: 'contrast', exact: true }).waitFor();
      const slider = page.getByRole('slider', { name: 'contrast', exact: true });
      assert.equal(await page.locator('#port').inputValue(), 'USB 0403:6001', 'the remembered adapter is selected');
      assert.equal(await slider.isDisabled(), true, 'no phone, no slider');
      assert.equal(await page.locator('#reset').isVisible(), false);
      await screenshot(page, 'idle');

      await page.locator('#trace-on').check();
      await page.getByRole('button', { name: 'start service mode', exact: true }).click();
      await expectStatus(page, 'Servicemode ready (S45i)');
      await expectLarge(page, 'exit servicemode');
      await page.locator('#contrast:enabled').waitFor({ timeout: patience });
      assert.equal(await slider.getAttribute('max'), '63', 'an S45i has the small range');
      assert.equal(await slider.inputValue(), '42', 'the stored contrast 0x2A');
      assert.equal(await page.locator('#contrast-caption').textContent(), 'contrast: 0x2A');
      assert.deepEqual([await page.locator('#left-caption').textContent(), await page.locator('#right-caption').textContent()],
        ['white', 'black']);
      assert.equal(await page.getByRole('button', { name: 'reset', exact: true }).isVisible(), true);
      assert.equal(await page.getByRole('button', { name: 'save', exact: true }).isVisible(), true);
      // The line the probes went out on (the port may be opened more than once, as Web
      // Serial takes the line only in open()).
      const sofar = await record(page);
      const firstProbe = sofar.written.indexOf('55');
      const line = sofar.opens.filter((o) => o.writesBefore <= firstProbe).at(-1);
      assert.deepEqual([line.baudRate, line.dataBits ?? 8, line.stopBits ?? 1, line.parity ?? 'none'],
        [57600, 8, 2, 'none'], 'the line is 57600 8N2');
      await screenshot(page, 'ready');

      // The window's keys: arrows 1, page keys 2, Home and End the ends. Each new position
      // reaches the phone as 05 02 07 10 and the value.
      await slider.focus();
      const keys = [
        ['ArrowRight', 43, '2B'], ['ArrowUp', 44, '2C'], ['PageUp', 46, '2E'], ['ArrowLeft', 45, '2D'],
        ['PageDown', 43, '2B'], ['End', 63, '3F'], ['ArrowRight', 63, null], ['Home', 0, '00'], ['ArrowDown', 0, null],
        ['PageUp', 2, '02'],
      ];
      for (const [key, position, hex] of keys) {
        await page.keyboard.press(key);
        assert.equal(await slider.inputValue(), String(position), `${key} moves the slider to ${position}`);
        if (hex) {
          await waitForRecord(page, (r) => r.written.at(-1) === `05 02 07 10 ${hex}` ||
            r.written.slice(-4).includes(`05 02 07 10 ${hex}`), `the contrast ${hex} sent after ${key}`);
        }
      }
      await page.waitForFunction(() => document.querySelector('#contrast-caption').textContent === 'contrast: 0x02',
        null, { timeout: patience });
      assert.equal(await slider.getAttribute('aria-valuetext'), 'contrast: 0x02');

      // save: the prepare frame, then the block with the new contrast first, read back.
      await page.getByRole('button', { name: 'save', exact: true }).click();
      await expectStatus(page, 'saved: the phone stores contrast 0x02');
      const saved = await waitForRecord(page, (r) => r.frames.includes('write-block'), 'the block written');
      const block = saved.written.find((w) => w.startsWith('14 10 04 12 8F 13 00 00 '));
      assert.ok(block, `a write-block frame went out: ${saved.written.slice(-4)}`);
      assert.equal(block.split(' ')[8], '02', 'the block carries the slider position');
      assert.ok(saved.written.includes('14 07 13 11 8F 13 0A 00 00 87'), 'the write was prepared');

      // The trace download holds what was traced.
      const download = page.waitForEvent('download', { timeout: patience });
      await page.getByRole('button', { name: 'Save trace', exact: true }).click();
      const file = await download;
      assert.match(file.suggestedFilename(), /^phone-contrast-trace-\d{8}-\d{6}\.jsonl$/);
      const lines = (await readFile(await file.path(), 'utf8')).trim().split('\n');
      assert.ok(lines.length > 3, `the trace has lines (${lines.length})`);

      await page.getByRole('button', { name: 'exit servicemode', exact: true }).click();
      await waitForRecord(page, (r) => r.written.includes('0E 01 0F 04') && r.closes >= 1, 'the exit frame and the close');
      await expectLarge(page, 'start service mode');
      assert.equal(await slider.isDisabled(), true);
      assert.equal(await page.locator('#save').isVisible(), false);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('leaving the page', () => {
  test('asks first while a session runs, and not when none does', async () => {
    const { page, context, errors } = await openPage(browser, site, { ...granted }, { storage: remembered });
    try {
      const asked = [];
      page.on('dialog', async (dialog) => {
        asked.push(dialog.type());
        await dialog.dismiss();  // stay
      });
      await large(page).click();
      await expectLarge(page, 'exit servicemode');
      // Chromium asks only on a page the user has touched: the click above was one.
      await page.close({ runBeforeUnload: true });
      await page.waitForFunction(() => true);  // still there after the dialog was dismissed
      assert.deepEqual(asked, ['beforeunload']);
      await page.getByRole('button', { name: 'exit servicemode', exact: true }).click();
      await expectLarge(page, 'start service mode');
      await page.close({ runBeforeUnload: true });
      await page.waitForEvent('close', { timeout: patience }).catch(() => {});
      assert.equal(page.isClosed(), true);
      assert.deepEqual(asked, ['beforeunload'], 'no question without a session');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('when the phone does not play along', () => {
  test('cancel while waiting for power on stops the probes and closes the port', async () => {
    const { page, context, errors } = await openPage(browser, site, { ...granted, phone: { silent: true } }, { storage: remembered });
    try {
      await large(page).click();
      await expectStatus(page, 'waiting for power on...');
      await expectLarge(page, 'cancel');
      await waitForRecord(page, (r) => r.written.filter((w) => w === '55').length >= 3, 'three probes');
      await screenshot(page, 'waiting');
      // The large button keeps the keyboard focus as its caption changes.
      await large(page).focus();
      await page.keyboard.press('Space');
      await expectLarge(page, 'start service mode');
      const closed = await waitForRecord(page, (r) => r.closes >= 1, 'the port closed');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'large');
      // Nothing goes on the line once the port is closed.
      await new Promise((r) => setTimeout(r, 500));
      assert.equal((await record(page)).written.length, closed.written.length);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  const failures = [
    {
      name: 'a refused boot block says so and leaves "cancel" up',
      phone: { bootAnswer: 0x00 },
      act: async () => {},
      notice: /^error starting servicemode$/,
      title: 'Phone Contrast',
      after: async (page) => {
        await expectLarge(page, 'cancel');
        await large(page).click();
        await expectLarge(page, 'start service mode');
      },
    },
    {
      name: 'a port another program holds: a "COM Port Error" box, and the start state',
      config: { openRefused: true },
      act: async () => {},
      notice: /^Error opening the port: USB 0403:6001\. Port already in use\?$/,
      title: 'COM Port Error',
      after: async (page) => {
        await expectLarge(page, 'start service mode');
        assert.equal((await record(page)).written.length, 0);
      },
    },
  ];
  for (const failure of failures) {
    test(failure.name, async () => {
      const { page, context, errors } = await openPage(browser, site, { ...granted, phone: failure.phone, ...failure.config }, { storage: remembered });
      try {
        await large(page).click();
        await failure.act(page);
        const text = await noticeText(page);
        assert.match(text, failure.notice);
        assert.deepEqual(await noticeAccessibility(page), { name: failure.title, description: text });
        if (failure.shot) await screenshot(page, failure.shot);
        // The box is modal: the page behind it takes no clicks until it is dismissed.
        assert.equal(await page.evaluate(() => document.querySelector('#notice').matches(':modal')), true);
        await page.locator('#notice-buttons button').first().click();
        await page.waitForFunction(() => !document.querySelector('#notice').open, null, { timeout: patience });
        assert.equal(await focusedId(page), 'large', 'the focus is back on the button that was clicked');
        await failure.after(page);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// A pulled cable as Chromium tells it: the pending read fails at once, 'disconnect'
// comes some 290 ms later (or the other way round). Each ends the session on the spot,
// also in service mode with the slider at rest: one box, nothing more written, the start
// state, the adapter gone from the list and selected again when it comes back.
describe('a pulled cable', () => {
  const moments = [
    {
      name: 'in service mode, the slider at rest',
      phone: {},
      reach: async (page) => {
        await expectStatus(page, 'Servicemode ready (S45i)');
        await page.locator('#contrast:enabled').waitFor({ timeout: patience });
        // At rest once the first tick has sent the stored contrast: a pull before it would
        // race that frame against the record taken before the pull.
        await waitForRecord(page, (r) => r.written.some((w) => w.startsWith('05 02 07 10 ')), 'the stored contrast sent');
        await page.locator('#contrast').focus();
      },
      notice: 'Error sending commands to COM Port',
    },
    {
      name: 'while probing',
      phone: { probesBeforeOn: 1e9 },
      reach: async (page) => {
        await expectStatus(page, 'waiting for power on...');
        await waitForRecord(page, (r) => r.written.length >= 2, 'two probes');
      },
      notice: /^(can't read from COM Port|Error sending commands to COM Port)$/,
    },
  ];
  for (const moment of moments) {
    for (const pullOrder of ['read-first', 'disconnect-first']) {
      test(`${moment.name}, ${pullOrder}`, async () => {
        const { page, context, errors } = await openPage(browser, site,
          { ...granted, phone: moment.phone, pullOrder }, { storage: remembered });
        try {
          await large(page).click();
          await moment.reach(page);
          const before = await record(page);
          await page.evaluate(() => window.__fakeSerial.pull());
          const text = await noticeText(page);
          assert.match(text, moment.notice instanceof RegExp ? moment.notice : new RegExp(`^${moment.notice}$`));
          assert.deepEqual(await noticeAccessibility(page), { name: 'Phone Contrast', description: text });
          if (moment.phone.probesBeforeOn === undefined && pullOrder === 'read-first') await screenshot(page, 'notice');
          await page.locator('#notice-buttons button').first().click();
          await expectLarge(page, 'start service mode');
          // The rest of the pull has come, and told nothing more.
          await waitForRecord(page, (r) => r.disconnected, 'the disconnect');
          await page.waitForFunction(() => document.querySelector('#port').options.length === 0, null,
            { timeout: patience });
          assert.equal(await page.evaluate(() => document.querySelector('#notice').open), false, 'one box only');
          assert.equal(await page.locator('#contrast').isDisabled(), true);
          assert.equal(await focusedId(page), 'large', 'the focus goes on from the large button place');
          const after = await record(page);
          assert.deepEqual(after.written, before.written, 'nothing written after the pull, no exit frame');
          assert.equal(after.closes, before.closes + 1, 'the port closed, its streams let go first');

          await page.evaluate(() => window.__fakeSerial.plug());
          await page.waitForFunction(() => document.querySelector('#port').value === 'USB 0403:6001', null,
            { timeout: patience });
          assert.deepEqual(errors, []);
        } finally {
          await context.close();
        }
      });
    }
  }
});

// A break or a framing error ends the browser's read stream and drops what it held; the
// port offers a new stream and the session goes on on it.
describe('a line error on a read', () => {
  for (const name of ['BreakError', 'FramingError']) {
    test(`${name} in service mode: the next contrast goes out and is answered`, async () => {
      const { page, context, errors } = await openPage(browser, site, { ...granted }, { storage: remembered });
      try {
        await large(page).click();
        await expectStatus(page, 'Servicemode ready (S45i)');
        await page.locator('#contrast:enabled').waitFor({ timeout: patience });
        await page.evaluate((n) => window.__fakeSerial.lineError(n), name);
        const answered = (await record(page)).answers.length;
        await page.locator('#contrast').focus();
        await page.keyboard.press('ArrowRight');
        await waitForRecord(page, (r) => r.written.includes('05 02 07 10 2B') && r.answers.length > answered,
          'the contrast sent and answered');
        // Answered on the new stream: the next move goes out as well, and no box came.
        await page.keyboard.press('ArrowRight');
        await waitForRecord(page, (r) => r.written.includes('05 02 07 10 2C'), 'the next contrast');
        assert.equal(await page.evaluate(() => document.querySelector('#notice').open), false);
        await expectStatus(page, 'Servicemode ready (S45i)');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

describe('the port list', () => {
  test('a chosen adapter is listed, remembered, and selected again after a reload', async () => {
    const { page, context } = await openPage(browser, site, {});
    try {
      assert.equal(await page.locator('#port option').count(), 0, 'nothing granted yet');
      assert.equal(await page.locator('#auto-detect').isChecked(), true, 'detection is on at first');
      await page.getByRole('button', { name: 'Choose port', exact: true }).click();
      await page.waitForFunction(() => document.querySelector('#port').value === 'USB 0403:6001', null, { timeout: patience });
      const stored = await page.evaluate(() => localStorage.getItem('phone-contrast.adapter'));
      assert.deepEqual(JSON.parse(stored), { usbVendorId: 0x0403, usbProductId: 0x6001 });
      await page.locator('#auto-detect').uncheck();
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]', { timeout: patience });
      assert.equal(await page.locator('#auto-detect').isChecked(), false, 'the detection flag is kept');
    } finally {
      await context.close();
    }
  });

  test('a chooser closed without a choice changes nothing', async () => {
    const { page, context, errors } = await openPage(browser, site, { chooserCancels: true });
    try {
      await page.getByRole('button', { name: 'Choose port', exact: true }).click();
      await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
      assert.equal(await page.locator('#port option').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('phone-contrast.adapter')), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('a browser without Web Serial', () => {
  test('says what to use instead, and shows no controls', async () => {
    const { page, context, errors } = await openPage(browser, site, { noSerial: true }, { waitReady: false });
    try {
      const message = page.locator('#no-serial');
      await message.waitFor({ timeout: patience });
      const text = await message.textContent();
      for (const word of ['cannot reach serial ports', 'Chrome', 'Edge', 'Opera', 'Linux', 'Windows']) {
        assert.ok(text.includes(word), `the message names ${word}`);
      }
      assert.equal(await page.locator('#window').isVisible(), false);
      await screenshot(page, 'no-serial');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('the page opened as a file', () => {
  test('says why it cannot start and how to serve it', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    try {
      await page.goto(pathToFileURL(join(siteDir(), 'index.html')).href);
      const message = page.locator('#not-served');
      await message.waitFor({ timeout: patience });
      const text = await message.textContent();
      for (const words of ['file://', 'web server', 'python3 -m http.server', 'scripts/run-web.sh']) {
        assert.ok(text.includes(words), `the message names ${words}`);
      }
      assert.equal(await page.locator('#window').isVisible(), false);
      assert.equal(await page.locator('#no-serial').isVisible(), false);
    } finally {
      await context.close();
    }
  });
});
