/*
 * Measures and clears the video and voice files kept for chats, together with the folder used for
 * voice recordings. Sizes come from the message records for attachments and from the disk for the
 * recording folder. Clearing first marks the records as not downloaded, then removes the files,
 * and it checks each path against the data folder before deleting.
 */
#include "ChatMediaCache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "EMVoicePaths.h"
#include "ImChatService.h"
#include "ImConversation.h"
#include "Preferences.h"

namespace {
const ImBodyType kChatMediaKinds[] = {ImBodyType::Video, ImBodyType::Voice};

template <typename Fn>
void forEachChatMediaMessage(ImChatService &chat, Fn fn) {
  for (const ImConversationPtr &conversation : chat.loadConversations(true))
    for (ImBodyType kind : kChatMediaKinds)
      for (const ImMessagePtr &message : conversation->fetchStoredMessagesOfKind(kind)) fn(*conversation, message);
}

// Removes a folder's content depth first; a link is removed as a link, its
// target left alone.
void removeChatMediaTree(const QString &path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir()) {
    QFile::remove(path);
    return;
  }
  // Hidden and system entries, broken links among them, must be listed too, since rmdir removes
  // only an empty folder.
  const QFileInfoList entries =
      QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo &entry : entries) removeChatMediaTree(entry.filePath());
  QDir().rmdir(path);
}
}  // namespace

QString ChatMediaCache::chatBufferFolder() {
  // The name "x" is a throwaway: only the folder part of the recording path is kept.
  return QFileInfo(EMVoicePaths::recordingPath(QStringLiteral("x"))).absolutePath();
}

qint64 ChatMediaCache::fileSizeAtPath(const QString &path) {
  const QFileInfo info(path);
  // isFile follows links, so a link is ruled out separately and counts 0, as does a missing path.
  return info.isFile() && !info.isSymLink() ? info.size() : 0;
}

qint64 ChatMediaCache::folderSizeAtPath(const QString &path) {
  const QFileInfo root(path);
  if (root.isSymLink() || !root.isDir()) return 0;
  qint64 total = 0;
  // Without the FollowSymlinks flag the iterator does not descend into linked folders.
  QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) total += fileSizeAtPath(it.next());
  return total;
}

qint64 ChatMediaCache::loadChatFileDataBaseLength(ImChatService &chat) {
  qint64 total = 0;
  forEachChatMediaMessage(chat, [&](ImConversation &, const ImMessagePtr &message) {
    const ImMessageBody body = message->firstBody();
    // Adds the size noted in the message, not the one on disk; a record whose file is gone adds
    // nothing.
    if (!body.localFile.isEmpty() && QFileInfo::exists(body.localFile)) total += body.fileBytes;
  });
  return total;
}

qint64 ChatMediaCache::chatBytes(ImChatService &chat) {
  return loadChatFileDataBaseLength(chat) + folderSizeAtPath(chatBufferFolder());
}

// More than a query: it also resets the download state of the messages it walks through.
QStringList ChatMediaCache::loadChatFileDataBasePaths(ImChatService &chat) {
  QStringList paths;
  forEachChatMediaMessage(chat, [&](ImConversation &conversation, const ImMessagePtr &message) {
    ImMessageBody body = message->firstBody();
    if (!body.localFile.isEmpty() && QFileInfo::exists(body.localFile)) paths << body.localFile;
    // The path is collected before this test, so a file still on disk is listed even if its
    // message is already marked.
    if (body.downloadState == ImAttachmentState::NotDownloaded) return;
    body.downloadState = ImAttachmentState::NotDownloaded;
    // The body is a local copy, so it is put back into the message before the conversation stores
    // it.
    message->setBody(0, body);
    conversation.updateMessage(message);
  });
  return paths;
}

bool ChatMediaCache::isInsideDataFolder(const QString &folder) {
  const QString root = QDir(Preferences::dataDirectory()).canonicalPath();
  if (root.isEmpty()) return false;
  // The folder with every link resolved must be the folder as written (the
  // data folder's own path may pass a link), and inside the data folder.
  const QString written = QDir::cleanPath(QDir(folder).absolutePath());
  const QString resolved = QDir(written).canonicalPath();
  const QString rootWritten = QDir::cleanPath(QDir(Preferences::dataDirectory()).absolutePath());
  if (resolved.isEmpty()) return false;
  // If the data folder is written /a/data but resolves to /b/data, then /a/data/voice must resolve
  // to /b/data/voice. A link further down breaks that match and is refused.
  const bool noLink = resolved == written || (written.startsWith(rootWritten + QLatin1Char('/')) &&
                                              resolved == root + written.mid(rootWritten.size()));
  // The added slash keeps a sibling such as /b/data2 from passing as part of /b/data.
  return noLink && (resolved == root || resolved.startsWith(root + QLatin1Char('/')));
}

bool ChatMediaCache::isRemovableFile(const QString &path) {
  const QFileInfo info(path);
  return !info.isSymLink() && info.isFile() && isInsideDataFolder(info.absolutePath());
}

void ChatMediaCache::deleteFileWithChatData(ImChatService &chat) {
  for (const QString &path : loadChatFileDataBasePaths(chat))
    if (isRemovableFile(path)) QFile::remove(path);
  const QString buffer = chatBufferFolder();
  const QFileInfo info(buffer);
  // The parent is checked instead of the buffer itself, so that a buffer that is a link gets this
  // far and is removed as a link.
  if (!isInsideDataFolder(info.absolutePath())) return;
  if (info.isSymLink()) QFile::remove(buffer);
  else if (info.isDir()) removeChatMediaTree(buffer);
}
