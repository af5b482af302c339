import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useState } from "react";
import { flushSync } from "react-dom";
import { MemoryRouter, Route, Routes, useLocation } from "react-router-dom";
import { Modal } from "../components/modal";
import { EscapeToHome } from "./escape-to-home";

afterEach(cleanup);

function Where() {
  const location = useLocation();
  return <output data-testid="where">{`${location.pathname} ${JSON.stringify(location.state)}`}</output>;
}

function mount(path: string, extra?: React.ReactNode) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <EscapeToHome />
      <Routes>
        <Route path="*" element={<Where />} />
      </Routes>
      {extra}
    </MemoryRouter>,
  );
}

const where = () => screen.getByTestId("where").textContent;

describe("Escape at the root", () => {
  it("goes home from the product page, asking to restore the view", () => {
    mount("/produto/5");
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(where()).toBe('/ {"restore":true}');
  });

  it("goes home from a checkbox, which takes no typing", () => {
    mount("/produto/5", <input type="checkbox" data-testid="box" />);
    fireEvent.keyDown(screen.getByTestId("box"), { key: "Escape" });
    expect(where()).toBe('/ {"restore":true}');
  });

  it.each([
    ["another key", "/produto/5", null, "Enter"],
    ["on the home screen", "/", null, "Escape"],
    ["typing in a text field", "/produto/5", <input key="i" data-testid="target" />, "Escape"],
    ["typing in a search field", "/produto/5", <input key="q" type="search" data-testid="target" />, "Escape"],
    ["in a multi-line field", "/produto/5", <textarea key="t" data-testid="target" />, "Escape"],
    ["in a selection list", "/produto/5", <select key="s" data-testid="target" />, "Escape"],
    ["in editable content", "/produto/5", <div key="d" contentEditable data-testid="target" />, "Escape"],
    ["while a dialog is open", "/produto/5", <div key="m" role="alertdialog" />, "Escape"],
    ["while a modal element is open", "/produto/5", <div key="a" aria-modal="true" />, "Escape"],
  ])("does nothing for %s", (_name, path, extra, key) => {
    mount(path, extra);
    const before = where();
    const target = screen.queryByTestId("target") ?? document.body;
    fireEvent.keyDown(target, { key });
    expect(where()).toBe(before);
  });

  it("leaves an Escape to the dialog that closed on it", () => {
    // The dialog's listener comes first and its close is committed at once, as a real key
    // press does between listeners: by the time the route looks, no dialog is left.
    function ClosingDialog() {
      const [open, setOpen] = useState(true);
      return <Modal open={open} onClose={() => flushSync(() => setOpen(false))}>content</Modal>;
    }
    render(
      <MemoryRouter initialEntries={["/produto/5"]}>
        <ClosingDialog />
        <EscapeToHome />
        <Routes>
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    );
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(where()).toBe("/produto/5 null");
  });
});
