// A one-column item model over the media player's playlist, each item shown
// by its file name. It owns the playlist it is handed and keeps the model
// notifications in step while the player clears and refills it.
#pragma once

#include <QAbstractItemModel>
#include <QMap>
#include <QVariant>

class QMediaPlaylist;

class PlaylistModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit PlaylistModel(QObject *parent = nullptr);
    ~PlaylistModel() override;

    QMediaPlaylist *playlist() const { return m_playlist; }
    // Takes ownership; the playlist held before is deleted (unless it is
    // the same one, which only resets the model).
    void setPlaylist(QMediaPlaylist *playlist);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private slots:
    void beginInsertItems(int start, int end);
    void endInsertItems();
    void beginRemoveItems(int start, int end);
    void endRemoveItems();
    void changeItems(int start, int end);

private:
    void ConnectPlaylist(bool connectIt);

    QMediaPlaylist *m_playlist = nullptr;
    QMap<QModelIndex, QVariant> m_data;
};
