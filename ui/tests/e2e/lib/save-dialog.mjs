// Answers the real GTK save dialog on the test's X display, as a user would: find the dialog
// window, type the path into its name field and press Enter, or press Escape to cancel.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { waitFor } from "./common.mjs";

const run = promisify(execFile);

async function xdotool(...args) {
  return (await run("xdotool", args)).stdout.trim();
}

/** The visible GTK file-chooser dialog (its window role says so), or null. */
export async function findSaveDialog() {
  let ids;
  try {
    ids = (await xdotool("search", "--onlyvisible", "--name", ".*")).split("\n").filter(Boolean);
  } catch {
    return null; // no window matched
  }
  for (const id of ids) {
    try {
      const { stdout } = await run("xprop", ["-id", id, "WM_WINDOW_ROLE"]);
      if (stdout.includes('"GtkFileChooserDialog"')) return id;
    } catch {
      // the window went away meanwhile
    }
  }
  return null;
}

async function focusDialog(timeoutMs) {
  const id = await waitFor(findSaveDialog, "the save dialog", timeoutMs);
  // No window manager runs under Xvfb: give the dialog the keyboard focus directly.
  await xdotool("windowfocus", "--sync", id);
  return id;
}

/** Types `path` (absolute) into the open save dialog and confirms it. */
export async function answerSaveDialog(path, { timeoutMs = 15000 } = {}) {
  const id = await focusDialog(timeoutMs);
  await xdotool("key", "--clearmodifiers", "ctrl+a");
  await xdotool("type", "--delay", "15", "--clearmodifiers", path);
  await xdotool("key", "--clearmodifiers", "Return");
  await waitFor(async () => (await findSaveDialog()) !== id, "the save dialog to close", timeoutMs);
}

/** Closes the open save dialog with Escape. */
export async function cancelSaveDialog({ timeoutMs = 15000 } = {}) {
  const id = await focusDialog(timeoutMs);
  await xdotool("key", "--clearmodifiers", "Escape");
  await waitFor(async () => (await findSaveDialog()) !== id, "the save dialog to close", timeoutMs);
}
