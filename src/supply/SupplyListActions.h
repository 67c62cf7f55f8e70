#pragma once
// What the member's lists (own posts, pushed posts) do with one post, the
// same way the home does: open a one-to-one chat with the poster, ask before
// dialling the poster's number, show the pictures large.
#include <QList>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace ui {
class ViewController;
}

namespace SupplyListActions {

// "%@" of the post's "CRUID" is the signed-in member's own id (as texts).
bool isOwnPost(const QVariantMap &post);
// Pushes a chat with the poster (type 0), titled with "yl3"; info is handed
// to the chat screen unchanged.
void openChat(ui::ViewController *page, const QVariantMap &post, const QVariantMap &info);
// The sheet "温馨提示" with "拨打电话:<yl2>?" and "不"; index 0 or 1 goes to
// clicked, presented over page.
void showCallSheet(ui::ViewController *page, const QVariantMap &post, std::function<void(int)> clicked);
// Opens "tel:" for the post's "yl2" when it is a plain phone number.
void dial(const QVariantMap &post);
// The shared photo browser with the large version of each picture.
void showPictures(const QList<QUrl> &urls, int index);
// Pushes page over the navigation stack of from; deletes it when there is none.
void push(ui::ViewController *from, ui::ViewController *page);

}  // namespace SupplyListActions
