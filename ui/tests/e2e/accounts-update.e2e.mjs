// Accounts and the self-update in the real program against the stand-in. A company that
// requires a login blocks until one succeeds, with the server's refusals shown as their
// messages. The stand-in's https feed offers a real package built by scripts/package: the
// program downloads it with the progress bar, verifies its signature, installs it with dpkg
// into a throwaway root whose program folder is this world's installation folder, and restarts
// into the installed file, which is this program built as the next version; a package whose signature does not match shows the failure and
// nothing is installed. The program trusts the stand-in's certificate only because the test
// names it (ZELVO_AUTOMATION_CA_FILE, honoured under automation only).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readlinkSync, statSync, symlinkSync } from "node:fs";
import { dirname, join } from "node:path";
import { processesOf, programPath, repoRoot, sleep, waitFor, windowIdByTitle, withProgram, writeSidecar } from "./lib/harness.mjs";

const SERRAZUL = { slug: "serrazul", displayName: "Serra Azul Peças" };
const RODAFORTE = { slug: "rodaforte", displayName: "Roda Forte Autopeças" };
const RUNNING_VERSION = "0.3.13";
const NEW_VERSION = "0.3.14";

const dialogText = (driver) =>
  driver.executeScript(`return document.querySelector('[role="dialog"][aria-label="Autenticação de usuário"]')?.textContent ?? null`);
const errorText = (driver) => driver.executeScript(`return document.querySelector('[data-testid="auth-error"]')?.textContent ?? null`);

/** Types `values` into a form's inputs in their order (React sees the native input events) and submits it. */
async function submitForm(driver, testId, values) {
  await driver.executeScript(
    `const [testId, values] = arguments;
     const inputs = [...document.querySelector('[data-testid="' + testId + '"]').querySelectorAll("input")];
     values.forEach((value, i) => {
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(inputs[i], value);
       inputs[i].dispatchEvent(new Event("input", { bubbles: true }));
     });`,
    testId,
    values,
  );
  await driver.findElement({ css: `[data-testid="${testId}"] button[type="submit"]` }).click();
}

/** The login form: e-mail, password. */
const submitLogin = (driver, email, password) => submitForm(driver, "login-form", [email, password]);
/** The registration form: name, e-mail, password, phone, sector. */
const submitRegistration = (driver, fields) => submitForm(driver, "register-form", fields);

test("a company that requires a login blocks until one succeeds, showing each refusal", (t) =>
  withProgram(t, { standIn: { products: 40 }, prepare: (world) => writeSidecar(world, SERRAZUL) }, async (app) => {
    const { driver, standIn } = app;
    await waitFor(async () => (await dialogText(driver))?.includes("Faça login ou cadastre-se para continuar"), "the blocking login dialog", 30000);
    const closable = await driver.executeScript(`return !!document.querySelector('[role="dialog"] button[aria-label="Fechar"]')`);
    assert.equal(closable, false, "no close button while blocking");

    const refusals = [
      { what: "wrong password", fault: null, email: "demo@serrazul.example.com.br", password: "errada", shown: "E-mail ou senha inválidos." },
      { what: "403", fault: { route: "login", mode: "status", status: 403, times: 1 }, shown: "Token inválido ou inativo." },
      { what: "a cut-off success", fault: { route: "login", mode: "malformed", times: 1 }, shown: "Resposta de autenticação inválida." },
    ];
    for (const refusal of refusals) {
      if (refusal.fault) await standIn.fault(refusal.fault);
      await submitLogin(driver, refusal.email ?? "demo@serrazul.example.com.br", refusal.password ?? "demo1234");
      // Each refusal has its own message, so the box showing it means this answer arrived.
      await waitFor(async () => (await errorText(driver)) === refusal.shown, `"${refusal.shown}" for ${refusal.what}`);
    }
    const loginRequests = (await standIn.requests()).filter((r) => r.method === "POST" && r.path.includes("/auth/login/"));
    assert.equal(loginRequests.length, refusals.length, "each refusal was one request through the relay");

    await submitLogin(driver, "  demo@serrazul.example.com.br ", "demo1234");
    await waitFor(async () => (await dialogText(driver)) === null, "the dialog to close after the login");
    const page = await driver.executeScript("return document.body.textContent");
    assert.ok(page.includes("Login realizado com sucesso!"), "the success notice");
    const initial = await driver.executeScript(`return document.querySelector('[data-testid="user-account-button"]')?.textContent`);
    assert.match(initial, /^\p{Lu}$/u);

    // The session survives a restart without any request.
    standIn.clearRequests();
    await app.restart();
    await waitFor(() => app.driver.executeScript(`return !!document.querySelector('[data-testid="user-account-button"]')`), "the stored session");
    assert.equal(await dialogText(app.driver), null);
    assert.equal((await standIn.requests()).filter((r) => r.path.includes("/auth/")).length, 0);
  }));

test("registration shows a taken e-mail's refusal and a dead server's failure, and the dialog keeps blocking", (t) =>
  withProgram(t, { standIn: { products: 40 }, prepare: (world) => writeSidecar(world, SERRAZUL) }, async (app) => {
    const { driver, standIn } = app;
    await waitFor(async () => (await dialogText(driver))?.includes("Faça login ou cadastre-se para continuar"), "the blocking login dialog", 30000);
    await driver.findElement({ xpath: "//button[@role='tab' and normalize-space()='Cadastro']" }).click();
    await waitFor(() => driver.executeScript(`return !!document.querySelector('[data-testid="register-form"]')`), "the registration form");

    await submitRegistration(driver, ["Maria Souza", "demo@serrazul.example.com.br", "segredo1", "11 98765-4321", "Compras"]);
    await waitFor(async () => (await errorText(driver)) === "Este e-mail já está cadastrado.", "the taken e-mail's message");
    const registrations = (await standIn.requests()).filter((r) => r.method === "POST" && r.path.includes("/auth/register/"));
    assert.equal(registrations.length, 1, "one registration request through the relay");
    assert.equal(registrations[0].status, 409);

    // The server goes away: the relay's failure is the generic message, never a success.
    await standIn.stop();
    await submitRegistration(driver, ["Maria Souza", "maria@oficina.example.com.br", "segredo1", "11 98765-4321", "Compras"]);
    await waitFor(
      async () => (await errorText(driver)) === "Não foi possível concluir a operação. Tente novamente.",
      "the dead server's message",
    );
    assert.ok((await dialogText(driver))?.includes("Faça login ou cadastre-se para continuar"), "the dialog still blocks");
    assert.equal(await driver.executeScript(`return document.querySelector('[data-testid="user-account-button"]')`), null, "nobody is signed in");
  }));

/**
 * A package of the next release: this program built with the next patch version
 * (ZelvoDesktop-next-version, built beside it), with the installation profile of `profile`.
 */
function buildPackage(dir, profile) {
  const profileFile = join(dir, "profile.json");
  execFileSync("sh", ["-c", `printf '%s' '${JSON.stringify(profile)}' > '${profileFile}'`]);
  const binary = join(dirname(programPath), "ZelvoDesktop-next-version");
  return execFileSync(join(repoRoot, "scripts/package"), ["--binary", binary, "--version", NEW_VERSION, "--profile", profileFile, "--out", dir], {
    encoding: "utf8",
  }).trim();
}

/**
 * A throwaway dpkg root whose program folder is this world's installation folder, so the
 * package lands where the running program was started from, and nowhere in the real system.
 */
function throwawayRoot(world) {
  const root = join(world.root, "package-root");
  mkdirSync(join(root, "opt"), { recursive: true });
  symlinkSync(world.installDir, join(root, "opt", "zelvo-desktop"));
  return root;
}

function updateWorld(mode) {
  return (t, body) => {
    const work = join("/tmp", `zelvo-update-e2e-${process.pid}-${Date.now()}`);
    mkdirSync(work, { recursive: true });
    const deb = buildPackage(work, RODAFORTE);
    const certificate = join(work, "stand-in.pem");
    let root;
    return withProgram(
      t,
      {
        standIn: { products: 40, tls: certificate, args: ["--linux-package", deb] },
        prepare: async (world, standIn) => {
          writeSidecar(world, RODAFORTE);
          root = throwawayRoot(world);
          if (mode) await standIn.setFeed(mode);
        },
        get env() {
          return { ZELVO_AUTOMATION_CA_FILE: certificate, ZELVO_AUTOMATION_PACKAGE_ROOT: root };
        },
        ready: true,
      },
      (app) => body(app, { deb, root }),
    ).finally(() => execFileSync("rm", ["-rf", work]));
  };
}

const updateDialog = (driver) =>
  driver.executeScript(`const d = document.querySelector('[role="alertdialog"]');
    return d ? { title: d.querySelector('#app-update-title').textContent, text: d.querySelector('#app-update-description').textContent } : null;`);

test("a newer signed package from the https feed is downloaded, verified, installed and restarted into", (t) =>
  updateWorld(null)(t, async (app, { root }) => {
    const { driver, standIn, world } = app;
    const offer = await waitFor(() => updateDialog(driver), "the update offer", 30000);
    assert.equal(offer.title, "Nova atualização disponível");
    assert.equal(offer.text, `A versão ${NEW_VERSION} está disponível. Você está usando a versão ${RUNNING_VERSION}.`);
    const before = statSync(world.program).ino;
    // A title only this run carries: the restarted program sets the company's own again.
    await app.invoke("plugin:window|set_title", { title: "before the update" });
    await waitFor(() => windowIdByTitle("before the update"), "the marked window");

    // Watch the progress line from here on: the restart ends this page.
    await driver.executeScript(`window.__updateProgress = [];
      new MutationObserver(() => {
        const line = document.querySelector('[data-testid="app-update-progress"]')?.textContent;
        if (line && window.__updateProgress.at(-1) !== line) window.__updateProgress.push(line);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
    await driver.findElement({ xpath: "//button[normalize-space()='Atualizar agora']" }).click();
    const progress = await waitFor(async () => {
      const seen = await driver.executeScript("return window.__updateProgress").catch(() => null);
      return seen?.length ? seen : null;
    }, "the progress line", 30000).catch(() => []);

    // The installer put the packaged program in place and the program restarted into it.
    await waitFor(() => existsSync(join(root, "var/lib/dpkg/status")) && readFileSync(join(root, "var/lib/dpkg/status"), "utf8").includes(`Version: ${NEW_VERSION}`), `dpkg to record ${NEW_VERSION}`, 60000);
    const id = await waitFor(() => windowIdByTitle(RODAFORTE.displayName), "the restarted window", 60000);
    assert.ok(id);
    assert.notEqual(statSync(world.program).ino, before, "the installed file replaced the program");
    const pids = processesOf(world.program);
    assert.equal(pids.length, 1);
    assert.ok(!readlinkSync(`/proc/${pids[0]}/exe`).endsWith("(deleted)"), "the process runs the installed file");
    assert.equal(readFileSync(join(world.installDir, "company-profile.json"), "utf8"), JSON.stringify(RODAFORTE));
    const packageGets = (await standIn.requests()).filter((r) => r.method === "GET" && r.path.endsWith(".deb") && r.status === 200);
    assert.equal(packageGets.length, 1);
    assert.ok(progress.length > 0, "the progress line showed");
    assert.ok(progress.every((line) => /^(\d+% concluído|Preparando download\.\.\.)$/.test(line)), `progress lines: ${progress}`);
    process.kill(pids[0], "SIGTERM");
    await app.stop({ expectStatus: null });

    // The installed program is the new version: it says so, and the feed's offer of that same
    // version is no longer shown.
    const feedChecks = async () => (await standIn.requests()).filter((r) => r.path.startsWith("/updates/latest.json")).length;
    const checksBefore = await feedChecks();
    await app.start();
    assert.deepEqual(await app.invoke("plugin:app|version"), { ok: true, value: NEW_VERSION });
    await waitFor(async () => (await feedChecks()) > checksBefore, "the new program's update check", 30000);
    await sleep(1500);
    assert.equal(await updateDialog(app.driver), null, "no offer of the running version");
  }));

test("a package whose signature does not match is refused and nothing is installed", (t) =>
  updateWorld("bad-signature")(t, async (app, { root }) => {
    const { driver, world } = app;
    const before = readFileSync(world.program);
    await waitFor(() => updateDialog(driver), "the update offer", 30000);
    await driver.findElement({ xpath: "//button[normalize-space()='Atualizar agora']" }).click();
    const failure = await waitFor(async () => {
      const dialog = await updateDialog(driver);
      return dialog?.title === "Falha na atualização" ? dialog : null;
    }, "the failure", 30000);
    assert.match(failure.text, /assinatura da atualização inválida/);
    assert.ok(!existsSync(join(root, "var/lib/dpkg/status")), "dpkg never ran");
    assert.ok(readFileSync(world.program).equals(before), "the program is untouched");
    // Declining gives the screens back.
    await driver.findElement({ xpath: "//button[normalize-space()='Agora não']" }).click();
    await waitFor(async () => (await updateDialog(driver)) === null, "the dialog to go");
  }));
