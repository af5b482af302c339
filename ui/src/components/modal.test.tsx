import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Modal, ModalCloseButton } from "./modal";

afterEach(cleanup);

function layerOf(dialog: HTMLElement) {
  return dialog.parentElement!;
}

describe("Modal", () => {
  it("renders nothing while closed", () => {
    render(<Modal open={false} onClose={() => {}}>content</Modal>);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.body.style.overflow).toBe("");
  });

  it("closes on Escape and on the backdrop when dismissible", () => {
    const onClose = vi.fn();
    render(<Modal open onClose={onClose} ariaLabel="Detalhes">content</Modal>);
    const dialog = screen.getByRole("dialog", { name: "Detalhes" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Fechar modal" }));
    fireEvent.keyDown(window, { key: "Enter" });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("stays open on Escape and backdrop clicks when not dismissible", () => {
    const onClose = vi.fn();
    const { container } = render(<Modal open onClose={onClose} dismissible={false}>content</Modal>);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("button", { name: "Fechar modal" })).toBeNull();
    const backdrop = container.querySelector('[aria-hidden="true"]')!;
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    [false, "z-50"],
    [true, "z-[110]"],
  ])("priority %s stacks at %s", (priority, level) => {
    render(<Modal open onClose={() => {}} priority={priority}>content</Modal>);
    expect(layerOf(screen.getByRole("dialog")).className).toContain(level);
  });

  it("keeps the page from scrolling while open and restores the previous value", () => {
    document.body.style.overflow = "scroll";
    const { rerender, unmount } = render(<Modal open onClose={() => {}}>content</Modal>);
    expect(document.body.style.overflow).toBe("hidden");
    rerender(<Modal open={false} onClose={() => {}}>content</Modal>);
    expect(document.body.style.overflow).toBe("scroll");
    rerender(<Modal open onClose={() => {}}>content</Modal>);
    unmount();
    expect(document.body.style.overflow).toBe("scroll");
    document.body.style.overflow = "";
  });

  it("lets the caller's classes win over the panel's own, whatever the style sheet's order", () => {
    render(<Modal open onClose={() => {}} className="max-w-[60rem] rounded-none bg-surface">content</Modal>);
    const classes = screen.getByRole("dialog").className.split(" ");
    expect(classes).toEqual(expect.arrayContaining(["max-w-[60rem]", "rounded-none", "bg-surface", "flex"]));
    expect(classes).not.toEqual(expect.arrayContaining(["max-w-[42rem]"]));
    expect(classes.filter((name) => ["rounded-2xl", "bg-card"].includes(name))).toEqual([]);
  });

  it("keeps the page locked until the last of two dialogs closes, in either order", () => {
    document.body.style.overflow = "scroll";
    const first = render(<Modal open onClose={() => {}}>first</Modal>);
    const second = render(<Modal open onClose={() => {}}>second</Modal>);
    first.unmount();
    expect(document.body.style.overflow).toBe("hidden");
    second.unmount();
    expect(document.body.style.overflow).toBe("scroll");
    document.body.style.overflow = "";
  });

  it("gives Escape to the newest dialog only", () => {
    const older = vi.fn();
    const newer = vi.fn();
    render(<Modal open onClose={older}>older</Modal>);
    render(<Modal open onClose={newer}>newer</Modal>);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(newer).toHaveBeenCalledOnce();
    expect(older).not.toHaveBeenCalled();
  });

  it("leaves Escape to content that handled it", () => {
    const onClose = vi.fn();
    render(
      <Modal open onClose={onClose}>
        <input aria-label="campo" onKeyDown={(event) => event.key === "Escape" && event.preventDefault()} />
      </Modal>,
    );
    fireEvent.keyDown(screen.getByRole("textbox", { name: "campo" }), { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });

  it("keeps focus inside while open and gives it back to its opener on close", () => {
    function Opener() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button onClick={() => setOpen(true)}>Abrir</button>
          <button>Atrás</button>
          <Modal open={open} onClose={() => setOpen(false)} ariaLabel="Diálogo">
            <input aria-label="Nome" />
            <button disabled>Inativo</button>
            <button>Salvar</button>
          </Modal>
        </>
      );
    }
    render(<Opener />);
    const opener = screen.getByRole("button", { name: "Abrir" });
    opener.focus();
    fireEvent.click(opener);
    const name = screen.getByRole("textbox", { name: "Nome" });
    const save = screen.getByRole("button", { name: "Salvar" });
    expect(document.activeElement).toBe(name);

    save.focus();
    fireEvent.keyDown(save, { key: "Tab" });
    expect(document.activeElement).toBe(name);
    fireEvent.keyDown(name, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(save);
    screen.getByRole("button", { name: "Atrás", hidden: true }).focus();
    expect(document.activeElement).toBe(name);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("focuses the panel itself when it holds nothing focusable", () => {
    render(<Modal open onClose={() => {}}>text only</Modal>);
    const dialog = screen.getByRole("dialog");
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(dialog, { key: "Tab" });
    expect(document.activeElement).toBe(dialog);
  });

  it("offers a close button labelled Fechar", () => {
    const onClose = vi.fn();
    render(<ModalCloseButton onClose={onClose} />);
    fireEvent.click(screen.getByRole("button", { name: "Fechar" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
