// Runs before the game starts: saved progress is read from IndexedDB into /save, and every commit of the
// preference store is copied back to IndexedDB as soon as the game's frame returns to the browser.
var skycutSaves = {
  dir: '/save',
  enabled: false,   // false: the copy in IndexedDB is never written (it could not be read, or there is none)
  problem: '',      // why progress does not outlive the page, for the game's log
  busy: false,      // a copy to IndexedDB is under way
  again: false,     // a commit came while it was under way
  waiting: false,   // a commit has not reached IndexedDB yet
  queued: false,    // a copy is queued for when the frame returns
  stamp: 0,
  lastError: '',
  copies: 0,
};
Module['skycutSaves'] = skycutSaves;

// IndexedDB only notices files whose time stamp changed; two commits in one millisecond must not look alike.
skycutSaves.touch = function() {
  var now = Math.max(Date.now(), skycutSaves.stamp + 1);
  skycutSaves.stamp = now;
  var names = FS.readdir(skycutSaves.dir);
  for (var i = 0; i < names.length; i++) {
    if (names[i] === '.' || names[i] === '..') continue;
    var path = skycutSaves.dir + '/' + names[i];
    if (FS.isFile(FS.stat(path).mode)) FS.utime(path, now, now);
  }
};

skycutSaves.copy = function() {
  skycutSaves.queued = false;
  if (!skycutSaves.enabled) return;
  if (skycutSaves.busy) { skycutSaves.again = true; return; }
  skycutSaves.busy = true;
  skycutSaves.again = false;
  try { skycutSaves.touch(); } catch (e) { /* the store may be between files; the copy still runs */ }
  FS.syncfs(false, function(err) {
    skycutSaves.busy = false;
    if (err) {
      skycutSaves.lastError = String(err);
      console.error('Saved progress could not be written to the browser\'s storage: ' + err);
    } else {
      skycutSaves.copies++;
    }
    if (skycutSaves.again) {
      skycutSaves.copy();
    } else if (err) {
      if (!skycutSaves.queued) { skycutSaves.queued = true; setTimeout(skycutSaves.copy, 1000); }  // try again
    } else {
      skycutSaves.waiting = false;
    }
  });
};

// Called by the game right after a commit: the copy starts once the running frame has returned, so it sees
// the whole commit.
skycutSaves.soon = function() {
  if (!skycutSaves.enabled) return;
  skycutSaves.waiting = true;
  if (skycutSaves.queued) return;
  skycutSaves.queued = true;
  setTimeout(skycutSaves.copy, 0);
};

// True once every commit so far is in IndexedDB (or there is nowhere to keep it).
Module['skycutSaved'] = function() { return !skycutSaves.enabled || !skycutSaves.waiting; };

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir(skycutSaves.dir);
  if (typeof indexedDB === 'undefined') {
    skycutSaves.problem = 'this browser offers no IndexedDB';
    return;
  }
  try {
    FS.mount(IDBFS, {}, skycutSaves.dir);
  } catch (e) {
    skycutSaves.problem = 'the browser\'s storage could not be opened (' + e + ')';
    return;
  }
  addRunDependency('skycut-saves');
  FS.syncfs(true, function(err) {
    if (err) {
      // What IndexedDB holds stays untouched: a page that could not read it must not write over it.
      skycutSaves.problem = 'the saved progress in the browser\'s storage could not be read (' + err + ')';
    } else {
      skycutSaves.enabled = true;
    }
    removeRunDependency('skycut-saves');
  });
  // A page going away or out of sight gets one more copy started for anything still waiting.
  var last = function() { if (skycutSaves.waiting) skycutSaves.copy(); };
  window.addEventListener('pagehide', last);
  document.addEventListener('visibilitychange', function() { if (document.visibilityState === 'hidden') last(); });
});
