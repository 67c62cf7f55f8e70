#pragma once
// The responder chain: an object names the next responder in this dynamic
// property; without it the chain continues with the QObject parent. A
// controller's root view names its controller, as on the phone.
namespace ui {
inline constexpr char kNextResponderProperty[] = "_nextResponder";
}
