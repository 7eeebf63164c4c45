// Loaded before the game's script: hands it the canvas and keeps the page's files for offline starts.
'use strict';

var Module = {
  canvas: document.getElementById('canvas'),
};

if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('offline copy unavailable: ' + error);
    });
  });
}
