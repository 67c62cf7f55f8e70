#pragma once
// What "清除缓存" counts and frees besides the picture cache: the voice and
// video files of stored chat messages and the voice recorder's chat buffer.
// The walks read the chat store only, so they may run on a worker thread.
// Clearing deletes only regular files inside the data folder that the chat
// store names, following no symbolic link, and stores each cleared body as
// not downloaded, so a restarted app never points at a deleted file.
#include <QString>
#include <QStringList>

class ImChatService;

class ChatMediaCache {
 public:
  // "Library/appdata/chatbuffer" under the data folder.
  static QString chatBufferFolder();
  // The size attribute of a regular file; 0 for anything else.
  static qint64 fileSizeAtPath(const QString &path);
  // The regular files below the folder, links not followed; 0 when missing.
  static qint64 folderSizeAtPath(const QString &path);
  // The recorded lengths of first voice and video bodies whose file exists.
  static qint64 loadChatFileDataBaseLength(ImChatService &chat);
  // The chat media and the chat buffer, without the picture cache.
  static qint64 chatBytes(ImChatService &chat);
  // Marks every first voice and video body not downloaded, in the store,
  // and answers the paths of those whose file exists.
  static QStringList loadChatFileDataBasePaths(ImChatService &chat);
  // Removes the files of loadChatFileDataBasePaths that are safe to remove
  // and the chat buffer folder; errors are ignored.
  static void deleteFileWithChatData(ImChatService &chat);
  // True for a regular file (not a link) inside the data folder reached
  // through no link.
  static bool isRemovableFile(const QString &path);
  static bool isInsideDataFolder(const QString &folder);
};
