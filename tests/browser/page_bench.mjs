// The review page's benchmark: how fast dupreview.html answers a reviewer
// in headless Chromium, and how its layout fits three widths, for each
// page given. It prints figures from one run and fails on none of them
// (only on a page it cannot drive at all).
//
//   node page_bench.mjs [--presses N] [--runs N] [--opens N]
//                       [--layout-only] LABEL=PAGE.html ...
//
// --layout-only: the layout at the three widths alone, in seconds.
//
// For each page, in a browser of its own (verdicts stored by one page do
// not reach another), at 1280×800:
//
//   usable after opening  OPENS times (default 3) a new tab: from
//       navigation to the later of the first frame showing a row of the
//       list and the frame after the first `j`, sent once the page has
//       loaded (the first key answered)
//   keys and clicks  PRESSES (default 50) presses each of j, k, s, d and u
//       (in that order, from the top of the list; the verdict keys on the
//       pair they find open), clicks on the list's rows 1, 2, 3, ... and
//       after each a click on the detail's button named Close or Back:
//       each from the key's keydown (the click's click) event to the end
//       of the next frame drawn after the page's handlers ran
//       (page_probe.mjs says how), median and worst
//   on a phone  in a tab of its own at 390×844 (mobile viewport, touch),
//       PRESSES taps on rows 1, 2, 3, ..., each followed in turn by a tap
//       on the opened pair's button back and by the browser's Back (timed
//       from its popstate), where the tap added to the history; and
//       whether each way back left the list where it was (the window
//       scrolled as before the tap)
//   sorts  a click on each column's heading, RUNS times (default 5; each
//       click reverses the order), median and worst
//   filters  RUNS times: typing the family name the list holds most often
//       into Find, key by key, and clearing it (Backspace on the whole text); typing 0.9
//       into "Probability from" and clearing it; the Show list stepped to
//       "without a verdict" and back with the arrow keys
//
// and then at 390×844 (a phone: mobile viewport, touch), 1024×768 and
// 1280×800: what needs sideways scrolling, which of the list's columns are
// not shown whole, and whether a tapped (clicked) pair's detail is in view.
//
// The table gives each figure for every page, the goal and whether every
// page met it. Beside each press's median and worst is Chrome's own Event
// Timing of the worst press (PerformanceObserver 'event' entries, with
// durationThreshold 16: from the event to the frame presented, in steps of
// 8 ms; a press under 16 ms has no entry), and the goal is met when the
// worst press meets it by both measures.
import fs from 'node:fs';
import os from 'node:os';
import {parseArgs} from 'node:util';
import {pathToFileURL} from 'node:url';

import {close, launch, openPage} from './browser.mjs';
import {installProbe, readDetailPlace, readLayout} from './page_probe.mjs';

const KEY_GOAL = 50;
const SORT_GOAL = 200;
const OPEN_GOAL = 1000;
const DESKTOP = {width: 1280, height: 800};
const WIDTHS = [
  {width: 390, height: 844, isMobile: true, hasTouch: true},
  {width: 1024, height: 768},
  {width: 1280, height: 800},
];
const SETTLE_MS = 60000;
const PHONE_FIGURES = [
  '390 px: tap on a row',
  '390 px: Back to the list (the page\'s button)',
  '390 px: the browser\'s Back',
];

function options() {
  const {values, positionals} = parseArgs({
    options: {
      presses: {type: 'string', default: '50'},
      runs: {type: 'string', default: '5'},
      opens: {type: 'string', default: '3'},
      'layout-only': {type: 'boolean', default: false},
    },
    allowPositionals: true,
  });
  const pages = positionals.map((arg) => {
    const at = arg.indexOf('=');
    if (at <= 0) throw new Error('not LABEL=PAGE.html: ' + arg);
    return {label: arg.slice(0, at), file: arg.slice(at + 1)};
  });
  if (!pages.length) throw new Error('no page given');
  return {presses: Number(values.presses), runs: Number(values.runs),
          opens: Number(values.opens), layoutOnly: values['layout-only'],
          pages};
}

// --- one measured action ---------------------------------------------------

function withDeadline(promise, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(
        what + ': no frame within ' + SETTLE_MS / 1000 + ' s')), SETTLE_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Runs `action` and returns its measure from page_probe.mjs, with
// `ms` the time from its event to the frame after it; then lets the page
// draw one more frame, so that the next action starts from rest.
async function measured(page, what, action) {
  await page.evaluate(() => window.__bench.begin());
  await action();
  const measure = await withDeadline(
      page.evaluate(() => window.__bench.end()), what);
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return {...measure, ms: measure.end - measure.start};
}

// Clicks (or taps) the middle of the part of `handle` in view, after
// scrolling it there and letting the page draw (then calling `scrolled`,
// where given); falls back to the DOM's click() where something else lies
// on that point.
async function clickOn(page, handle, how = 'click', scrolled = null) {
  await handle.evaluate((el) => el.scrollIntoView({block: 'center',
                                                   inline: 'nearest'}));
  await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
  if (scrolled) await scrolled();
  const point = await handle.evaluate((el) => {
    const rect = el.getBoundingClientRect();
    const x = (Math.max(rect.left, 0) +
               Math.min(rect.right, window.innerWidth)) / 2;
    const y = (Math.max(rect.top, 0) +
               Math.min(rect.bottom, window.innerHeight)) / 2;
    const there = document.elementFromPoint(x, y);
    return {x, y, hit: Boolean(there && (there === el || el.contains(there)))};
  });
  if (!point.hit) {
    ++clickOn.fallbacks;
    await handle.evaluate((el) => el.click());
  } else if (how === 'tap') {
    await page.touchscreen.tap(point.x, point.y);
  } else {
    await page.mouse.click(point.x, point.y);
  }
  return point.hit;
}
clickOn.fallbacks = 0;

function summary(samples) {
  if (!samples.length) return null;
  const sorted = samples.map((s) => s.ms).sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] :
      (sorted[middle - 1] + sorted[middle]) / 2;
  return {median, worst: sorted[sorted.length - 1], n: sorted.length,
          samples};
}

// --- the figures of one page -------------------------------------------------

// Opens the page `opens` times in new tabs: the time to usable of each.
async function measureOpening(browser, url, opens) {
  const samples = [];
  for (let k = 0; k < opens; ++k) {
    const {page} = await openPage(browser, url, DESKTOP,
                                  (p) => p.evaluateOnNewDocument(installProbe));
    const opened = await withDeadline(
        page.evaluate(() => window.__bench.opened()), 'opening');
    const first = await measured(page, 'the first j',
                                 () => page.keyboard.press('j'));
    // Paint timing is reported once the paint is presented: read last.
    const fcp = await page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint');
      return paint.length ? paint[0].startTime : null;
    });
    samples.push({ms: Math.max(opened.listShown, first.end),
                  listShown: opened.listShown, fcp, firstKey: first.end});
    await page.close();
  }
  return samples;
}

async function pressKeys(page, presses, figures) {
  for (const key of ['j', 'k', 's', 'd', 'u']) {
    const samples = [];
    for (let k = 0; k < presses; ++k) {
      samples.push(await measured(page, 'key ' + key,
                                  () => page.keyboard.press(key)));
    }
    figures.set('key ' + key, summary(samples));
  }
}

// The detail's own way back to the list, where it has one.
async function closeControl(page) {
  const handles = await page.$$(
      '#detail button, #detail a[href], dialog button, [role=dialog] button');
  let found = null;
  for (const handle of handles) {
    const words = await handle.evaluate((el) =>
      (el.getAttribute('aria-label') || el.textContent).trim());
    if (!found && /^(close|back)\b/i.test(words)) {
      found = handle;
    } else {
      await handle.dispose();
    }
  }
  return found;
}

// The user ID cell of the list's row `k` (counted from 0, wrapping round)
// of those the list holds.
async function rowCell(page, k) {
  const handle = await page.evaluateHandle((k) => {
    const rows = document.querySelectorAll('#pairs-body tr.pair');
    const row = rows[k % rows.length];
    return row && (row.querySelector('.col-new_user_id') || row);
  }, k);
  const cell = handle.asElement();
  if (!cell) throw new Error('the list shows no pair');
  return cell;
}

// How far into its history the page is: the current entry's index where
// the browser has the Navigation API (an entry pushed after going back
// replaces the one ahead, so the history's length stays), else its length.
function historyPlace() {
  return window.navigation?.currentEntry?.index ?? history.length;
}

// Clicks (taps, with `how` 'tap') on rows 1, 2, 3, ...; after each, in
// turn, where the detail has a Close or Back button, a click on it, and
// where the click added an entry to the history, the browser's Back
// (`backs` says which of the two each row takes: 'button', 'browser', or
// 'both' in turn). Each way back is measured, and whether the list is
// where it was: the window scrolled as before the click.
async function clickRows(page, presses, how, backs) {
  const taken = {rows: [], button: [], browser: [], places: 0, same: 0};
  for (let k = 0; k < presses; ++k) {
    const cell = await rowCell(page, k);
    const depth = await page.evaluate(historyPlace);
    // The click scrolls the row into view first: the place it leaves the
    // list in is read after it.
    let place = null;
    taken.rows.push(await measured(page, 'a click on a row', async () => {
      await clickOn(page, cell, how, async () => {
        place = await page.evaluate(() => Math.round(window.scrollY));
      });
    }));
    await cell.dispose();
    const byHistory = await page.evaluate(historyPlace) > depth;
    const control = await closeControl(page);
    const way = backs !== 'both' ? backs : k % 2 ? 'browser' : 'button';
    if (way === 'button' && control) {
      taken.button.push(await measured(page, 'closing the detail',
                                       () => clickOn(page, control, how)));
    } else if (way === 'browser' && byHistory) {
      taken.browser.push(await measured(
          page, 'Back', () => page.evaluate(() => history.back())));
    } else {
      continue;
    }
    if (control) await control.dispose();
    ++taken.places;
    if (await page.evaluate(() => Math.round(window.scrollY)) === place) {
      ++taken.same;
    }
  }
  return taken;
}

async function sortHeadings(page) {
  return page.$$eval('#pairs-head th', (ths) => ths.map((th) =>
    (th.querySelector('button') || th).firstChild.textContent.trim()));
}

async function sortEach(page, runs, figures) {
  const titles = await sortHeadings(page);
  for (const [index, title] of titles.entries()) {
    const samples = [];
    for (let k = 0; k < runs; ++k) {
      const button = await page.$(
          `#pairs-head th:nth-child(${index + 1}) button`);
      if (!button) break;
      samples.push(await measured(page, 'sort by ' + title,
                                  () => clickOn(page, button)));
    }
    figures.set('sort by ' + title, summary(samples));
  }
  // Back to the list's own order, best first.
  for (let k = 0; k < 2; ++k) {
    const order = await page.$eval('#pairs-head th:first-child',
                                   (th) => th.getAttribute('aria-sort'));
    if (order === 'ascending') break;
    await clickOn(page, await page.$('#pairs-head th:first-child button'));
  }
}

// Types `text` into `selector` key by key, then clears it with one
// Backspace on the whole text: the keystrokes' measures and the clearing's.
async function typeAndClear(page, selector, text) {
  await page.focus(selector);
  const keys = [];
  for (const char of text) {
    keys.push(await measured(page, 'typing into ' + selector,
                             () => page.keyboard.press(char)));
  }
  await page.$eval(selector, (input) => input.select());
  const cleared = await measured(page, 'clearing ' + selector,
                                 () => page.keyboard.press('Backspace'));
  return {keys, cleared};
}

// The family name the list holds most often (the last word of each old
// user ID), as a reviewer looking for one person of a common name types
// it; at most 8 letters of it. Read from the page's data, as the list may
// hold only the rows on the screen.
async function findWord(page) {
  const names = await page.$eval('#page-data', (holder) =>
    JSON.parse(holder.textContent).pairs.map((pair) => pair.old.user_id));
  const counts = new Map();
  for (const name of names) {
    const words = name.trim().split(/\s+/).filter((w) => /^[A-Za-z]{3,}$/.test(w));
    const last = words[words.length - 1];
    if (last) counts.set(last, (counts.get(last) || 0) + 1);
  }
  const [word] = [...counts].sort((a, b) => b[1] - a[1])[0] || ['a'];
  return word.slice(0, 8);
}

async function filterEach(page, runs, figures) {
  const word = await findWord(page);
  const find = {keys: [], cleared: []};
  const range = {keys: [], cleared: []};
  const show = [];
  let showByKey = true;
  for (let k = 0; k < runs; ++k) {
    const typed = await typeAndClear(page, '#filter', word);
    find.keys.push(...typed.keys);
    find.cleared.push(typed.cleared);
    const from = await typeAndClear(page, '#min-probability', '0.9');
    range.keys.push(...from.keys);
    range.cleared.push(from.cleared);
    await page.focus('#show');
    for (const key of ['ArrowDown', 'ArrowUp']) {
      const before = await page.$eval('#show', (s) => s.value);
      show.push(await measured(page, 'show', () => page.keyboard.press(key)));
      showByKey &&= before !== await page.$eval('#show', (s) => s.value);
    }
  }
  await page.$eval('#show', (s) => s.blur());
  figures.set('find "' + word + '", a keystroke', summary(find.keys));
  figures.set('find, cleared', summary(find.cleared));
  figures.set('probability from 0.9, a keystroke', summary(range.keys));
  figures.set('probability from, cleared', summary(range.cleared));
  figures.set('show: without a verdict and back', summary(show));
  if (!showByKey) {
    figures.notes.push('the Show list did not change with the arrow keys');
  }
}

// On a phone (390×844, mobile viewport and touch), where an opened pair
// covers the list: taps on rows 1, 2, 3, ..., each followed in turn by the
// panel's own button back and by the browser's Back, and whether each
// left the list where it was. Their Event Timing is this page's own.
async function measurePhone(browser, url, settings, figures) {
  const {page, watch} = await openPage(
      browser, url, WIDTHS[0], (p) => p.evaluateOnNewDocument(installProbe));
  const taken = await clickRows(page, settings.presses, 'tap', 'both');
  const timings = await page.evaluate(() => window.__bench.timings);
  const own = (samples) => {
    const stat = summary(samples);
    if (stat) stat.timings = timings;
    return stat;
  };
  const [tap, button, browserBack] = PHONE_FIGURES;
  figures.set(tap, own(taken.rows));
  figures.set(button, own(taken.button));
  figures.set(browserBack, own(taken.browser));
  figures.phonePlaces = {places: taken.places, same: taken.same};
  figures.notes.push(...watch.trouble);
  await page.close();
}

async function measureWork(browser, url, settings) {
  const figures = new Map();
  figures.notes = [];
  const {page, watch} = await openPage(
      browser, url, DESKTOP, (p) => p.evaluateOnNewDocument(installProbe));
  // The pairs listed: the table's row count where it gives one (a list
  // that holds only the rows on the screen; with its group headings in a
  // --within run), else its rows.
  figures.pairs = await page.$eval('#pairs', (table) =>
    Number(table.getAttribute('aria-rowcount')) - 1 ||
        table.querySelectorAll('#pairs-body tr.pair').length);
  if (!figures.pairs) throw new Error(url + ': the list shows no pair');
  const stage = (what) => console.error('page_bench:   ' + what);
  stage('keys');
  await pressKeys(page, settings.presses, figures);
  stage('clicks on rows');
  const clicks = await clickRows(page, settings.presses, 'click', 'button');
  figures.set('click on a row', summary(clicks.rows));
  figures.set('close the detail', summary(clicks.button));
  // The phone's taps and ways back, measured last on a page of their own,
  // are listed here beside the clicks.
  for (const name of PHONE_FIGURES) figures.set(name, null);
  stage('sorts');
  await sortEach(page, settings.runs, figures);
  stage('filters');
  await filterEach(page, settings.runs, figures);
  figures.timings = await page.evaluate(() => window.__bench.timings);
  figures.notes.push(...watch.trouble);
  await page.close();
  stage('taps on rows at 390 px, and back');
  await measurePhone(browser, url, settings, figures);
  return figures;
}

// The layout at each width, with one verdict given (so that the verdict
// column holds words) and a pair opened by a tap or click on its row.
async function measureLayout(browser, url) {
  const widths = [];
  for (const viewport of WIDTHS) {
    const {page} = await openPage(browser, url, viewport);
    const count = await page.$$eval('#pairs-body tr.pair', (r) => r.length);
    await clickOn(page, await rowCell(page, Math.min(2, count - 1)),
                  viewport.hasTouch ? 'tap' : 'click');
    await page.keyboard.press('s');
    await page.evaluate(() => new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const detail = await page.evaluate(readDetailPlace);
    // The list as it first shows: the click may have scrolled a box
    // sideways to the clicked cell.
    await page.evaluate(() => {
      window.scrollTo(0, 0);
      for (const el of document.querySelectorAll('body *')) {
        if (el.scrollLeft) el.scrollLeft = 0;
      }
    });
    const layout = await page.evaluate(readLayout);
    widths.push({viewport, detail, layout});
    await page.close();
  }
  return widths;
}

async function measurePage(entry, settings) {
  const url = pathToFileURL(fs.realpathSync(entry.file)).href;
  const browser = await launch();
  try {
    const skip = settings.layoutOnly;
    const opening = skip ? [] :
        await measureOpening(browser, url, settings.opens);
    const figures = skip ? Object.assign(new Map(), {notes: [], pairs: '-'}) :
        await measureWork(browser, url, settings);
    console.error('page_bench:   layout at 390, 1024 and 1280 px');
    const widths = await measureLayout(browser, url);
    return {...entry, bytes: fs.statSync(entry.file).size,
            version: await browser.version(), opening, figures, widths};
  } finally {
    await close(browser);
  }
}

// --- the tables --------------------------------------------------------------

const ms = (value) => value.toFixed(1);
const both = (s) => s ? ms(s.median) + ' / ' + ms(s.worst) : '-';

// A row: its figure, each page's cell, the goal and the verdict: met when
// every page's worths meet the goal, else the pages that missed it.
function row(figure, cells, goal, worths, meets, labels) {
  let verdict = '-';
  if (meets) {
    const missed = labels.filter((label, k) => worths[k] !== null &&
                                               !meets(worths[k]));
    verdict = worths.some((w) => w === null) ? 'not measured' :
        !missed.length ? 'met' :
        missed.length === labels.length ? 'MISSED' :
        'MISSED (' + missed.join(', ') + ')';
  }
  return [figure, ...cells, goal, verdict];
}

// Chrome's Event Timing entry of each measured press, matched by its
// starting event and timestamp: the worst duration, or 0 where no press
// took 16 ms or more; null where there is no Event Timing at all.
function presentedWorst(stat, timings) {
  timings = stat?.timings || timings;
  if (!stat || !timings) return null;
  const found = stat.samples.map((s) => timings.find(
      (t) => t.name === s.type && Math.abs(t.start - s.start) < 1))
      .filter(Boolean);
  return Math.max(0, ...found.map((t) => t.duration));
}

function pressCell(stat, presented) {
  if (!stat) return '-';
  const shown = presented === null ? '' :
      presented ? ' (ET ' + presented + ')' : ' (ET < 16)';
  return both(stat) + shown;
}

function timingRows(results, settings, labels) {
  const rows = [];
  const opened = results.map((r) => summary(r.opening));
  rows.push(row('usable after opening, median / worst of ' + settings.opens,
                opened.map(both), '≤ ' + OPEN_GOAL + ' ms',
                opened.map((s) => s && s.worst), (w) => w <= OPEN_GOAL,
                labels));
  for (const [part, label] of [['listShown', 'list first shown'],
                               ['firstKey', 'first j answered'],
                               ['fcp', 'first contentful paint']]) {
    const parts = results.map((r) => r.opening.map((o) => ({ms: o[part]}))
        .filter((o) => o.ms !== null));
    rows.push(row('  ' + label + ', median / worst',
                  parts.map((p) => both(summary(p))), '-', [], null, labels));
  }
  for (const name of results[0].figures.keys()) {
    const stats = results.map((r) => r.figures.get(name) || null);
    const presented = results.map((r, k) =>
      presentedWorst(stats[k], r.figures.timings));
    const n = stats.find((s) => s)?.n;
    const goal = /^(sort|find|probability|show)/.test(name) ? SORT_GOAL :
        KEY_GOAL;
    // The worse of the two measures of the worst press.
    const worths = stats.map((s, k) => s && Math.max(s.worst,
                                                     presented[k] ?? 0));
    rows.push(row(name + (n ? ', median / worst of ' + n : ''),
                  stats.map((s, k) => pressCell(s, presented[k])),
                  '≤ ' + goal + ' ms', worths, (w) => w <= goal, labels));
    if (name === PHONE_FIGURES[2]) rows.push(placeRow(results, labels));
  }
  return rows;
}

// Whether each way back on the phone left the list where it was.
function placeRow(results, labels) {
  const places = results.map((r) => r.figures.phonePlaces || null);
  return row('390 px: the list where it was after going back',
             places.map((p) => p ? p.same + ' of ' + p.places : '-'),
             'every one', places.map((p) => p && p.places - p.same),
             (n) => n === 0, labels);
}

function layoutRows(results, labels) {
  const rows = [];
  WIDTHS.forEach((viewport, k) => {
    const at = results.map((r) => r.widths[k]);
    const px = viewport.width + ' px';
    const scrolls = at.map((w) => w.layout.scrolling.map((s) =>
      s.name + ' (' + s.content + ' in ' + s.shown + ' px)').join('; ') ||
        'nothing');
    rows.push(row(px + ': scrolls sideways', scrolls, 'nothing',
                  at.map((w) => w.layout.scrolling.length),
                  (n) => n === 0, labels));
    const cut = at.map((w) => w.layout.columns.filter(
        (c) => c.state !== 'whole'));
    const wide = viewport.width >= 1024;
    rows.push(row(px + ': list columns not shown whole',
                  cut.map((list) => list.map((c) => c.title + ' (' +
                      (c.state === 'hidden' ? 'hidden' :
                          'cut, ' + c.shown + ' of ' + c.width + ' px') +
                      ')').join('; ') || 'none'),
                  wide ? 'none' : '-', cut.map((list) => list.length),
                  wide ? (n) => n === 0 : null, labels));
    const detail = at.map((w) => !w.detail.open ? 'not opened' :
        w.detail.inView ? 'yes' : 'no (' + (w.detail.top - w.detail.height) +
            ' px below the view)');
    rows.push(row(px + ': opened pair in view after a ' +
                      (viewport.hasTouch ? 'tap' : 'click'),
                  detail, 'yes', at.map((w) => w.detail.inView ? 1 : 0),
                  (v) => v === 1, labels));
  });
  return rows;
}

function printTable(header, rows) {
  console.log('| ' + header.join(' | ') + ' |');
  console.log('|' + header.map(() => '---').join('|') + '|');
  for (const cells of rows) console.log('| ' + cells.join(' | ') + ' |');
}

function printResults(results, settings) {
  const labels = results.map((r) => r.label);
  console.log('chromium ' + results[0].version + ', ' + os.cpus().length +
              ' CPUs, load ' + os.loadavg().map((l) => l.toFixed(1))
                  .join(' '));
  for (const r of results) {
    const listed = settings.layoutOnly ? '' :
        r.figures.pairs + ' pairs listed, ';
    console.log(r.label + ': ' + r.file + ', ' + listed +
                (r.bytes / 1048576).toFixed(1) + ' MiB');
  }
  if (!settings.layoutOnly) console.log('\nAt 1280×800 (the rows of 390 px at 390×844, a phone), in ms, median / worst: from the event to the ' +
              'end of the next frame drawn (its style, layout and paint ' +
              'done); (ET n): Chrome\'s Event Timing of the worst press, to ' +
              'the frame presented, in steps of 8 ms, "< 16" where no press ' +
              'took 16 ms. A figure meets its goal when its worst press ' +
              'does by both measures.\n');
  printTable(['figure', ...labels, 'goal', 'result'],
             [...(settings.layoutOnly ? [] :
                 timingRows(results, settings, labels)),
              ...layoutRows(results, labels)]);
  for (const r of results) {
    for (const note of r.figures.notes) console.log(r.label + ': ' + note);
  }
  if (clickOn.fallbacks) {
    console.log(clickOn.fallbacks + ' clicks found something else on ' +
                'their point and went to the DOM\'s click() (no Event Timing)');
  }
}

async function main() {
  const settings = options();
  const results = [];
  for (const entry of settings.pages) {
    console.error('page_bench: measuring ' + entry.label + ' (' +
                  entry.file + ')');
    results.push(await measurePage(entry, settings));
  }
  printResults(results, settings);
}

main().catch((error) => {
  console.error('page_bench: ' + (error.stack || error.message));
  process.exit(1);
});
