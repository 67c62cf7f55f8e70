#pragma once
// What a page opened through the page opener hands back to the page that
// opened it, where the opener lives in another feature.
#include <QString>
#include <QVariantList>

// The friend chooser in its ReturnToDelegate mode.
class CreateGroupChooseFriendsViewControllerDelegate {
 public:
  virtual ~CreateGroupChooseFriendsViewControllerDelegate() = default;
  virtual void didSelectedSomeBuddys(const QVariantList &buddys) {}
};

// The persons picked for a visibility list.
class ChoosePerosonSeeOrNoViewControllerDelegate {
 public:
  virtual ~ChoosePerosonSeeOrNoViewControllerDelegate() = default;
  virtual void didChsedPersons(const QVariantList &persons) {}
};

// The tag editor.
class AddCircleItemViewControllerDelegate {
 public:
  virtual ~AddCircleItemViewControllerDelegate() = default;
  // The tags joined with "," in display order, or "" when none is left.
  virtual void didFinishEditWithString(const QString &string) {}
};
