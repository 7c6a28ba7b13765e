// SPDX-License-Identifier: GPL-3.0-or-later
// The page against virtual-phone, the phone every other test stage uses, through the
// WebSocket bridge (lib/bridge.js): what the phone ends up showing and storing is what the
// phone itself says, not what the page believes it sent.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridge } from '../lib/bridge.js';
import {
  expectLarge, expectStatus, large, noticeText, openPage, patience, startBrowser, startSite, waitForRecord,
} from '../lib/harness.js';

const remembered = { 'phone-contrast.adapter': JSON.stringify({ usbVendorId: 0x0403, usbProductId: 0x6001 }) };

let browser;
let site;
let bridge;
before(async () => {
  if (!process.env.VIRTUAL_PHONE) throw new Error('VIRTUAL_PHONE names no virtual-phone (run the tests through run.sh)');
  browser = await startBrowser();
  site = await startSite();
  bridge = await startBridge();
});
after(async () => {
  await browser?.close();
  await site?.close();
  await bridge?.close();
});

async function withPhone(name, args, body) {
  const url = bridge.phone(name, args);
  const { page, context, errors } = await openPage(browser, site, { granted: true, bridge: url }, { storage: remembered });
  try {
    await body(page);
    assert.deepEqual(errors, []);
  } catch (error) {
    await context.close();
    throw new Error(`${error.message}\nthe phone's log:\n${await bridge.log(name)}`, { cause: error });
  }
  await context.close();
  return bridge.log(name);
}

// Starts service mode as a user would. Through the bridge a byte takes 1 to 60 ms to reach
// the phone on a loaded machine, now and then more than a probe's 100 ms: two probes then
// reach the phone at once, the second is taken as the start of the boot block, and the
// phone refuses the block ("error starting servicemode"). A user then cancels and starts
// again, and so does this, up to three times; anything else fails the test.
async function startServiceMode(page) {
  for (let attempt = 1; ; attempt++) {
    await large(page).click();
    await page.waitForFunction(() => !document.querySelector('#contrast').disabled ||
      document.querySelector('#notice').open, null, { timeout: patience });
    if (!(await page.evaluate(() => document.querySelector('#notice').open))) return;
    assert.equal(await noticeText(page), 'error starting servicemode');
    assert.ok(attempt < 3, 'the boot block was refused three times');
    await page.locator('#notice-buttons button').first().click();
    await expectLarge(page, 'cancel');
    await large(page).click();
    await expectLarge(page, 'start service mode');
  }
}

// Into service mode with an S55 that stores 0x40; the slider moved to 0x3D, shown on the
// phone and saved. Returns the slider.
async function startAndSave3D(page) {
  await startServiceMode(page);
  await expectStatus(page, 'Servicemode ready (S55)');
  await expectLarge(page, 'exit servicemode');
  const slider = page.getByRole('slider', { name: 'contrast', exact: true });
  assert.equal(await slider.getAttribute('max'), '127', 'an S55 has the large range');
  assert.equal(await slider.inputValue(), '64', 'the stored contrast 0x40');
  await slider.focus();
  await page.keyboard.press('PageDown');
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => document.querySelector('#contrast-caption').textContent === 'contrast: 0x3D',
    null, { timeout: patience });
  // The contrast tick shows it on the phone before the save stores it.
  await waitForRecord(page, (r) => r.written.includes('05 02 07 10 3D'), 'the contrast 3D sent');
  await page.getByRole('button', { name: 'save', exact: true }).click();
  await expectStatus(page, 'saved: the phone stores contrast 0x3D');
  return slider;
}

describe('against virtual-phone', () => {
  test('a whole session: the phone shows the new contrast, stores it, and is let go', async () => {
    const log = await withPhone('session', ['--model', 'S55', '--block', '40112233445566778899'], async (page) => {
      await startAndSave3D(page);
      await page.getByRole('button', { name: 'exit servicemode', exact: true }).click();
      await expectLarge(page, 'start service mode');
    });
    assert.match(log, /^live contrast: 61$/m, log);  // 0x3D
    assert.match(log, /^stored block: 3D 11 22 33 44 55 66 77 88 99$/m, log);
    assert.match(log, /frame exit\n.*stage normal/, 'the exit frame let the phone go');
  });

  // Every reply byte the page may not judge drawn anew (acknowledgements of any type or all
  // 00, the model answer's header, the block answer's filler and check byte, runs of 00),
  // on a clean line and on one that echoes what is sent: the session still works.
  for (const [name, more] of [['varying', ['--seed', '31']], ['varying-echo', ['--seed', '32', '--echo']]]) {
    test(`a whole session with a phone that varies what it does not promise (${more.join(' ')})`, async () => {
      const log = await withPhone(name, ['--model', 'S55', '--block', '40112233445566778899', '--vary', ...more],
        async (page) => {
          const slider = await startAndSave3D(page);
          // reset reads the stored value back onto the slider.
          await slider.focus();
          await page.keyboard.press('PageUp');
          await waitForRecord(page, (r) => r.written.includes('05 02 07 10 3F'), 'the contrast 3F sent');
          await page.getByRole('button', { name: 'reset', exact: true }).click();
          await page.waitForFunction(() => document.querySelector('#contrast-caption').textContent === 'contrast: 0x3D',
            null, { timeout: patience });
          await page.getByRole('button', { name: 'exit servicemode', exact: true }).click();
          await expectLarge(page, 'start service mode');
        });
      assert.match(log, /^stored block: 3D 11 22 33 44 55 66 77 88 99$/m, log);
      assert.match(log, /frame exit\n.*stage normal/, 'the exit frame let the phone go');
    });
  }

  test('the device vanishing in service mode is a pulled cable', async () => {
    await withPhone('pulled', ['--vanish-after', 'set-contrast'], async (page) => {
      await startServiceMode(page);
      // The device goes 100 ms after the contrast first shown; the page hears of it from
      // the browser and ends the session without a move of the slider.
      await waitForRecord(page, (r) => r.pulled, 'the device gone');
      assert.match(await noticeText(page), /COM Port/);
      await page.locator('#notice-buttons button').first().click();
      await expectLarge(page, 'start service mode');
      assert.equal(await page.evaluate(() => document.querySelector('#notice').open), false, 'one box only');
      assert.equal(await page.locator('#contrast').isDisabled(), true);
    });
  });
});
