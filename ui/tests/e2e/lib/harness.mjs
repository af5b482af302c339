// Everything an end-to-end test needs, from one place.
export * from "./common.mjs";
export * from "./home-screen.mjs";
export * from "./program.mjs";
export * from "./save-dialog.mjs";
export * from "./stand-in.mjs";
export * from "./world.mjs";
