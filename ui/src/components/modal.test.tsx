import { cleanup, fireEvent, render, screen } from "@testing-library/react";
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

  it("offers a close button labelled Fechar", () => {
    const onClose = vi.fn();
    render(<ModalCloseButton onClose={onClose} />);
    fireEvent.click(screen.getByRole("button", { name: "Fechar" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
