// The official SignalR JavaScript client against the simulated back-end's
// hubs: negotiate, web-socket upgrade, an invocation with its completion, a
// completion error, a push, pings both ways, and a re-delivered push that
// ConfirmReceipt settles.
//   node hub_conformance.mjs <base-url> <user-token>
// Prints one JSON line and exits 0 when every step held, 1 otherwise.
import * as signalR from "@microsoft/signalr";

const [base, token] = process.argv.slice(2);
const fail = (message) => {
  console.error("FAIL: " + message);
  process.exit(1);
};
const guard = setTimeout(() => fail("did not finish within 30 s"), 30000);

const connect = (path) => {
  const connection = new signalR.HubConnectionBuilder()
    .withUrl(base + path, {
      transport: signalR.HttpTransportType.WebSockets,
      accessTokenFactory: () => token,
    })
    .configureLogging(signalR.LogLevel.Warning)
    .build();
  // A server that sends nothing for 1.5 s closes the connection; the client
  // itself pings every 300 ms.
  connection.serverTimeoutInMilliseconds = 1500;
  connection.keepAliveIntervalInMilliseconds = 300;
  return connection;
};

const envelope = (type, payload) => ({
  messageId: "00000000-0000-4000-8000-000000000001",
  type,
  payload,
  timestamp: new Date().toISOString(),
});

try {
  const basket = connect("/basketPersistentHub");
  let closed = null;
  basket.onclose((error) => {
    closed = error ?? new Error("closed without error");
  });
  const pushed = new Promise((resolve) => basket.on("ReceiveDeviceMessage", (message) => resolve(message)));
  await basket.start();
  if (!basket.connectionId) fail("no connection id after negotiate");

  const result = await basket.invoke("SendDeviceMessage", envelope("GetActiveBasket", null));
  if (result !== null) fail("completion carried " + JSON.stringify(result));
  const push = await pushed;
  if (push.type !== "ActiveBasketLoaded" || typeof push.payload?.id !== "string") fail("push " + JSON.stringify(push));

  let refused = false;
  try {
    await basket.invoke("NoSuchMethod");
  } catch (error) {
    refused = String(error).includes("Method does not exist");
  }
  if (!refused) fail("an unknown method did not complete with the server's error");

  // Longer than the server time-out: only the server's pings keep it open.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  if (closed || basket.state !== signalR.HubConnectionState.Connected) fail("connection dropped: " + closed);

  const sales = connect("/salesPersistentHub");
  const delivered = new Promise((resolve) =>
    sales.on("ReceiveDeviceMessage", async (message) => {
      await sales.invoke("ConfirmReceipt", message.messageId);
      resolve(message);
    }),
  );
  await sales.start();
  const waiting = await delivered;
  await sales.invoke("Heartbeat");

  await basket.stop();
  await sales.stop();
  clearTimeout(guard);
  console.log(JSON.stringify({ ok: true, basketId: push.payload.id, confirmed: waiting.messageId }));
  process.exit(0);
} catch (error) {
  fail(String(error));
}
