/*
 * Builds the terminal page's HTML for a given board name and holds the script that runs in it. The
 * two depend on each other through element ids: the script opens the terminal in "terminal", shows
 * and hides the "closed" box, and starts a new call from the "again" button, so an id changed in
 * one must change in the other.
 */
#include "web/terminal_page.h"

#include "web/status_page.h"

namespace board::web {

std::string terminal_html(std::string_view board_name) {
    // Escaped once for both places the name appears, the title and the text of the closed box.
    const std::string name = html_escape(board_name);
    // The order at the end matters: terminal.js uses Terminal and looks up the elements as soon as
    // it runs, so it comes after xterm.js and after the markup.
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<title>" +
           name +
           "</title>\n"
           "<link rel=\"stylesheet\" href=\"/xterm.css\">\n<style>\n"
           "html,body{height:100%;margin:0;background:#000;color:#ddd;font:16px sans-serif}\n"
           "#terminal{position:absolute;inset:0.5em}\n"
           "#closed{position:absolute;left:50%;top:40%;transform:translate(-50%,-50%);"
           "background:#222;border:1px solid #6cf;padding:1.5em 2em;text-align:center;z-index:10}\n"
           "#closed[hidden]{display:none}\n#closed a{color:#6cf}\n"
           "#closed button{font-size:1em;margin-top:1em;padding:.4em 1.2em;background:#6cf;"
           "color:#000;border:0;cursor:pointer}\n"
           "</style></head><body>\n<div id=\"terminal\"></div>\n"
           "<div id=\"closed\" role=\"alertdialog\" hidden><div id=\"closed-text\">"
           "The connection to " +
           name +
           " is closed.</div>"
           "<button id=\"again\" type=\"button\">Call again</button>"
           "<p><a href=\"/status\">The board's status</a></p></div>\n"
           "<script src=\"/xterm.js\"></script>\n<script src=\"/terminal.js\"></script>\n"
           "</body></html>\n";
}

const char* terminal_script() {
    // A raw literal, so the script must not contain a parenthesis directly followed by a double
    // quote, which would end it. Keys and sizes are dropped while no socket is open; the first fit
    // comes before the connection, which is why onopen sends the size itself.
    return R"(// The board's terminal. The WebSocket at /ws carries:
//   page to board, text messages:   keys as typed (UTF-8);
//   page to board, binary messages: "size COLS ROWS" (ASCII, e.g. "size 80 24"),
//                                   at connect and at every resize;
//   board to page, text messages:   the board's output (UTF-8 with ANSI codes).
(function () {
  'use strict';
  var term = new Terminal({ cursorBlink: true, scrollback: 1000,
                            theme: { background: '#000000', foreground: '#d0d0d0' } });
  window.boardTerminal = term;
  term.open(document.getElementById('terminal'));
  term.fit();
  var socket = null;
  var encoder = new TextEncoder();
  function open() { return socket && socket.readyState === WebSocket.OPEN; }
  function sendSize() {
    if (open()) socket.send(encoder.encode('size ' + term.cols + ' ' + term.rows));
  }
  function call() {
    document.getElementById('closed').hidden = true;
    term.reset();
    var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws');
    socket.onopen = function () { sendSize(); term.focus(); };
    socket.onmessage = function (e) { if (typeof e.data === 'string') term.write(e.data); };
    socket.onclose = function () {
      socket = null;
      document.getElementById('closed').hidden = false;
      document.getElementById('again').focus();
    };
  }
  term.on('data', function (keys) { if (open()) socket.send(keys); });
  term.on('resize', sendSize);
  window.addEventListener('resize', function () { term.fit(); });
  document.getElementById('again').addEventListener('click', call);
  call();
})();
)";
}

}  // namespace board::web
