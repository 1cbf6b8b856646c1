#pragma once

// Chromium, inside Qt WebEngine, refuses to start under the root user while its sandbox is on, and the
// report view would take the application down with it. Both calls change the process's environment, so
// they belong before any thread starts (one made later is named in the debug log). As root it
// turns the sandbox off for this process (QTWEBENGINE_DISABLE_SANDBOX) and writes one warning to the debug
// log; otherwise it changes nothing. Flags the user set in QTWEBENGINE_CHROMIUM_FLAGS are kept.
// Answers whether the sandbox was turned off.
bool prepareWebEngineSandbox(bool runningAsRoot);

// The same for this process's effective user.
bool prepareWebEngineSandbox();

// Adds one flag to QTWEBENGINE_CHROMIUM_FLAGS unless it is there already (e.g. "--disable-gpu" for an
// offscreen render).
void addChromiumFlag(const char *flag);
