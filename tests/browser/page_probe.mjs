// What the page bench runs inside the review page: a probe that times each
// key or click from its event to the end of the next frame, and a reading
// of the page's layout (what scrolls sideways, which list columns show).
// Both are passed to the page as functions; they may use nothing outside
// themselves.

// Installed before the page's own script (evaluateOnNewDocument), as
// window.__bench:
//
//   begin()  forgets the last measure; the next keydown, click, change or
//            popstate event starts one
//   end()    resolves, once such an event has come and a frame has been
//            drawn after it, to {type, key, start, end, frameEnd}: start is
//            the starting event's timeStamp, end the time the frame after
//            the last event of the action (a keypress, input, change or
//            click that followed it) had been drawn, in ms of
//            performance.now()
//   opened() resolves to {listShown}, the time from navigation to the
//            end of the first frame that showed a row of the list, once
//            there has been one
//   timings  Chrome's Event Timing entries of 16 ms and longer
//
// "Drawn" is a task posted from a requestAnimationFrame callback: it runs
// once that frame's style, layout and paint are done. Every listener is
// on window in the capturing phase, so it runs before the page's own and
// sees events whose propagation the page stops.
export function installProbe() {
  const STARTS = ['keydown', 'click', 'change', 'popstate'];
  const FOLLOWS = ['keypress', 'input', 'change', 'click', 'popstate'];
  let measure = null;
  let waiting = null;
  let listShown = null;
  let listWaiting = null;

  // Calls `then` with the time once the frame after now has been drawn.
  function afterFrame(then) {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => then(performance.now());
      channel.port2.postMessage(null);
    });
  }

  function seen(event) {
    if (!measure || measure.done) return;
    if (!measure.type) {
      if (!STARTS.includes(event.type)) return;
      Object.assign(measure, {type: event.type, key: event.key || '',
                              start: event.timeStamp});
      if (waiting) waiting();
    } else if (!FOLLOWS.includes(event.type)) {
      return;
    }
    const token = ++measure.token;
    const mine = measure;
    afterFrame((now) => {
      if (mine.token === token) mine.end = now;
    });
  }
  for (const type of new Set([...STARTS, ...FOLLOWS])) {
    window.addEventListener(type, seen, true);
  }

  const timings = [];
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        timings.push({name: entry.name, start: entry.startTime,
                      duration: entry.duration});
      }
    }).observe({type: 'event', durationThreshold: 16, buffered: true});
  } catch (error) {
    // No Event Timing in this browser: its figures stay empty.
  }

  // The first row of the list, and the frame after it.
  const watcher = new MutationObserver(() => {
    if (!document.querySelector('#pairs-body tr')) return;
    watcher.disconnect();
    afterFrame((now) => {
      listShown = now;
      if (listWaiting) listWaiting();
    });
  });
  watcher.observe(document, {childList: true, subtree: true});

  window.__bench = {
    timings,
    begin() {
      measure = {token: 0};
      waiting = null;
    },
    end() {
      const mine = measure;
      const started = new Promise((resolve) => {
        if (mine.type) resolve();
        else waiting = resolve;
      });
      return started.then(() => new Promise((resolve) => {
        afterFrame((now) => {
          mine.done = true;
          resolve({type: mine.type, key: mine.key, start: mine.start,
                   end: mine.end ?? now, frameEnd: now});
        });
      }));
    },
    opened() {
      const shown = new Promise((resolve) => {
        if (listShown !== null) resolve();
        else listWaiting = resolve;
      });
      return shown.then(() => ({listShown}));
    },
  };
}

// The layout as a reader meets it: whether the page or any element in it
// has content wider than its box that scrolls sideways, and for each
// column of the list, whether its heading is shown whole (not hidden, not
// cut by a scrolling box or the viewport's edge).
export function readLayout() {
  const viewWidth = document.documentElement.clientWidth;
  const name = (el) => {
    const own = el.id ? '#' + el.id :
        el.tagName.toLowerCase() + (el.classList.length ?
            '.' + [...el.classList].join('.') : '');
    const holder = el.parentElement && el.parentElement.closest('[id]');
    return !el.id && holder && holder !== document.body ?
        '#' + holder.id + ' ' + own : own;
  };
  const scrolling = [];
  const root = document.documentElement;
  if (root.scrollWidth > viewWidth + 1) {
    scrolling.push({name: 'the page', content: root.scrollWidth,
                    shown: viewWidth});
  }
  for (const el of document.querySelectorAll('body *')) {
    if (el.scrollWidth <= el.clientWidth + 1 || !el.clientWidth) continue;
    const overflow = getComputedStyle(el).overflowX;
    if (overflow === 'auto' || overflow === 'scroll') {
      scrolling.push({name: name(el), content: el.scrollWidth,
                      shown: el.clientWidth});
    }
  }
  // The part of the viewport's width that `el` may show: the viewport cut
  // by every box around it that clips.
  const visibleSpan = (el) => {
    let left = 0;
    let right = viewWidth;
    for (let box = el.parentElement; box && box !== document.body;
         box = box.parentElement) {
      if (getComputedStyle(box).overflowX === 'visible') continue;
      const rect = box.getBoundingClientRect();
      left = Math.max(left, rect.left + box.clientLeft);
      right = Math.min(right, rect.left + box.clientLeft + box.clientWidth);
    }
    return {left, right};
  };
  const columns = [...document.querySelectorAll('#pairs-head th')].map((th) => {
    const title = (th.querySelector('button') || th).firstChild.textContent
        .trim();
    const rect = th.getBoundingClientRect();
    if (getComputedStyle(th).display === 'none' || rect.width === 0) {
      return {title, state: 'hidden'};
    }
    const span = visibleSpan(th);
    const shown = Math.max(0, Math.min(rect.right, span.right) -
                                  Math.max(rect.left, span.left));
    // A pixel's slack for sub-pixel widths.
    return {title, state: shown + 1 >= rect.width ? 'whole' : 'cut',
            shown: Math.round(shown), width: Math.round(rect.width)};
  });
  return {viewWidth, scrolling, columns};
}

// Where the opened pair's detail is against the viewport: in view when
// its top is within the visible height.
export function readDetailPlace() {
  const detail = document.getElementById('detail-body') ||
      document.getElementById('detail');
  if (!detail || detail.hidden) return {open: false};
  const rect = detail.getBoundingClientRect();
  return {open: true, top: Math.round(rect.top),
          height: window.innerHeight,
          inView: rect.top < window.innerHeight && rect.bottom > 0};
}
