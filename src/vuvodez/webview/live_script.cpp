/*
 * Builds the default script for a live page: a function of the monitoring settings that is called
 * on the spot. It puts the functions that Live calls by name on window, hides clutter, fits the
 * viewport, and reports by loading an image from the monitoring address. Errors inside those
 * functions, such as a missing video element, go to the script's own report and are not thrown
 * into the page. The wish to be muted is noted before the video is looked up, so a mute that came
 * too early is applied once the page logs that its player has started.
 */
#include "vuvodez/webview/live_script.h"

#include <string_view>

#include "vuvodez/core/json.h"
#include "vuvodez/core/settings.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

// A function of the monitoring settings {url, site}.
constexpr std::string_view kScript = R"js((function (monitor) {
  var VERSION = '1.0.0';
  var SESSION_KEY = 'live_session_id';
  var PLAY_MARKER = 'player started';
  var PAUSE_OVERLAY = '.player-pause-overlay';
  var LOADING_OVERLAYS = ['.player-loading', '.player-loading-mask'];
  var CLUTTER = '.player-controls, .player-header, .player-overlay, .open-app-banner';

  var injectedAt = Date.now();
  var playerStarted = false;
  var muted = false;
  var paused = false;

  function send(kind, sampling, record) {
    if (!monitor.url || location.href.indexOf('http') < 0 || Math.random() * sampling >= 1) return;
    try {
      record.sid = localStorage.getItem(SESSION_KEY) || '';
    } catch (storageIsBlocked) {
      record.sid = '';
    }
    record.kind = kind;
    record.page = location.href;
    record.screen = screen.width + 'x' + screen.height;
    record.viewport = window.innerWidth + 'x' + window.innerHeight;
    record.sampling = sampling;
    record.site = monitor.site;
    record.version = VERSION;
    record.begin = injectedAt;
    record.time = Date.now();
    record.elapsed = record.time - injectedAt;
    new Image().src = monitor.url + '?' + Object.keys(record).map(function (key) {
      return key + '=' + encodeURIComponent(record[key]);
    }).join('&');
  }

  // The page is still building itself in its first second, and errors are expected then.
  function report(error, forced) {
    if (!forced && !playerStarted && Date.now() - injectedAt <= 1000) return;
    send('error', 1, {name: error.name || '', message: error.message || '', stack: error.stack || ''});
  }

  function guarded(work, fallback) {
    return function () {
      try {
        return work();
      } catch (error) {
        report(error, false);
        return fallback;
      }
    };
  }

  function video() {
    var element = document.querySelector('video');
    if (!element) throw new Error('no video element');
    return element;
  }

  function display(selector, value) {
    var element = document.querySelector(selector);
    if (element) element.style.display = value;
  }

  function setMuted(value) {
    muted = value;
    video().muted = value;
    video().volume = value ? 0 : 1;
  }

  function setPaused(value) {
    paused = value;
    display(PAUSE_OVERLAY, paused ? 'block' : 'none');
  }

  window.vuvoDezMute = guarded(function () { setMuted(true); });
  window.vuvoDezUnmute = guarded(function () { setMuted(false); });
  window.vuvoDezPause = guarded(function () {
    video().pause();
    setPaused(true);
  });
  window.vuvoDezPlay = guarded(function () {
    video().play();
    setPaused(false);
    if (muted) setMuted(true);
    LOADING_OVERLAYS.forEach(function (selector) { display(selector, 'none'); });
  });
  window.vuvoDezGetPlayStatus = guarded(function () { return video().paused ? 0 : 1; }, 0);

  function hideClutter() {
    var style = document.createElement('style');
    style.textContent = CLUTTER + ' { display: none !important; }';
    document.head.appendChild(style);
  }

  function fitViewport() {
    var meta = document.querySelector('meta[name="viewport"]');
    meta.content = meta.content.replace(/width\s*=\s*\d+(px)?/, 'width=device-width');
  }

  function tidy() {
    if (document.head) hideClutter(); else setTimeout(hideClutter, 100);
    try {
      fitViewport();
    } catch (notThereYet) {
      // The second attempt reports it.
    }
    setTimeout(guarded(fitViewport), 200);
  }

  var log = console.log;
  console.log = function (line) {
    if (typeof line === 'string' && line.indexOf(PLAY_MARKER) >= 0) {
      playerStarted = true;
      if (muted) window.vuvoDezMute();
    }
    return log.apply(console, arguments);
  };

  window.addEventListener('error', function (event) { report(event.error || event, true); });
  setTimeout(function () { send('pv', 100, {}); }, 200);
  try {
    tidy();
  } catch (error) {
    report(error, true);
  }
}))js";

}  // namespace

// How much gets reported depends on `sampling`: at 1 a record passes the draw every time, as
// Math.random() stays below 1, and at 100 about one page view in a hundred does. An error caught
// in the first 1000 ms is dropped unless the player has started or the report is forced.
std::string default_live_script(const Settings& settings) {
  // The settings become part of the text here, so a script that is already built keeps the values
  // it was built with.
  const Value monitor = map({{"url", settings.live_monitor_url}, {"site", settings.live_monitor_site_id}});
  // The constant ends with a function expression in parentheses, and the part added here calls it
  // with the settings. JSON also does the quoting, so a quotation mark in a setting does not end
  // the string early. If encoding fails the argument is {}: monitor.url is then undefined and
  // nothing is sent, while muting and playback still work.
  return concat(kScript, "(", json::encode(monitor).value_or("{}"), ");");
}

}  // namespace vuvodez
