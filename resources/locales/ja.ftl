
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = インストール ウィザードへようこそ
theme = テーマ:
theme-auto = 🔄 自動検出
theme-light = ☀ ライト
theme-dark = 🌙 ダーク
quick-install = クイック インストール
customize = カスタマイズ...
quick-install-prompt = 既定の設定でクイック インストールを行いますか？
read-license-button = ライセンスを読む
read-license-prompt = （ライセンスの全文を読むには「l」）:
license-header = ライセンス
press-enter-to-return = Enter キーを押すと戻ります...
press-enter-to-continue = Enter キーを押すと続行します...
pager-continue = -- 続き -- （Enter で続行、q で閉じる）:
intro-invalid-input = 「y」または「n」を入力してください。ライセンスを読むには「l」を入力します。
prompt-invalid-yes-or-no = 「y」または「n」を入力してください。
prompt-enter-choice = 番号を入力してください [1-{ $choice }、既定={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = インストール オプション
install-dir = インストール先フォルダー:
storage-dir = データ保存先フォルダー:
add-to-start-menu = スタート メニューに追加:
add-to-dock = Dock に追加:
add-desktop-shortcut = デスクトップにショートカットを作成:
add-to-path = PATH に追加:
language = 言語 🌏︎:
storage-dir-note = 注: データ保存先フォルダーは、データベース、ログ、ユーザー データの保存に使用されます。ディスクに十分な空き領域があることを確認してください。
browse = 参照...
options-configured = オプションを設定しました。
parent-directory-not-exists = 警告: 親フォルダー「{ $path }」が存在しません。
create-dir-during-installation = インストール中に作成しますか？
enter-number-range = 1 から { $max } までの数値を入力してください。

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = フォルダーの選択
file-picker-select-folder = フォルダーを選択
file-picker-select-file = ファイルを選択
file-picker-save-file = ファイルを保存
file-picker-back = 戻る (Alt+B)
file-picker-forward = 進む (Alt+F)
file-picker-up = 上へ (Alt+U)
file-picker-refresh = 最新の情報に更新 (Alt+R)
file-picker-new-folder = 新しいフォルダー (Alt+N)
file-picker-create = 作成 (Alt+E)
file-picker-cancel-new-folder = キャンセル (Alt+A)
file-picker-more-menu = その他のオプション
file-picker-show-hidden = 隠しファイルを表示 (Alt+H)
file-picker-path = パス:
file-picker-file-name = ファイル名:
file-picker-places = 場所
file-picker-home = ホーム
file-picker-desktop = デスクトップ
file-picker-documents = ドキュメント
file-picker-downloads = ダウンロード
file-picker-this-pc = PC
file-picker-empty = （空）
file-picker-invalid-path = 無効なパス: { $path }
file-picker-folder-exists = 「{ $name }」は既に存在します
file-picker-create-folder-failed = フォルダーを作成できませんでした: { $error }
file-picker-folder-name-empty = フォルダー名を入力してください
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = コンポーネントの選択
components-instruction = インストールするコンポーネントを選択してください:
complete = 完全
complete-tooltip = すべてのオプション コンポーネントを選択して、完全インストールを行います
minimal = 最小
minimal-tooltip = 必須コンポーネントのみを選択して、最小インストールを行います
selected-size = 選択済み: { $selected }（合計 { $total }）
storage-space-note = ここに示すファイル サイズは、アプリケーション自体に必要な容量です。ご自身のドキュメントには別途容量が必要になります。必要な容量がわからない場合は、20 GB 以上の空き容量を確保することをお勧めします。
required = （必須）
toggle-prompt = 選択を切り替えるコンポーネントの番号を入力してください:
option-toggle = 選択の切り替え
option-continue = 続行

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = インストールしています...
overall-progress = 全体の進行状況: { $completed }/{ $total } ファイル
current-file = 現在のファイル: { $path }
chunk-progress = チャンク { $current }/{ $total }
installation-log = インストール ログ:
starting-installation = インストールを開始しています...
downloading-file = ダウンロード中: { $path }（{ $chunks } チャンク）
downloading-chunk = チャンク { $current }/{ $total } をダウンロードしています...
using-cached-chunk = キャッシュ済みのチャンク { $current }/{ $total } を使用しています
file-installed = インストール済み: { $path }（{ $size } バイト）
retry-error = 再試行 { $attempt }/{ $max }: { $message }
error = エラー: { $message }
retry = 再試行
cancel = キャンセル
installation-complete-count = インストールが完了しました。インストールされたファイル数: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = インストールが完了しました！
install-success = { $app } は正常にインストールされました。
quick-install-success = { $app } のインストールが正常に完了しました。
launch-after-install = 閉じた後に { $app } を起動する
finish = 完了
summary = 概要:
start-menu-shortcut = スタート メニューのショートカット: { $value }
dock-shortcut = Dock のショートカット: { $value }
desktop-shortcut = デスクトップのショートカット: { $value }
added-to-path = PATH への追加: { $value }
yes = はい
no = いいえ
launch-now-prompt = 今すぐ { $app } を起動しますか？
launching = { $app } を起動しています...
thank-you = { $app } をインストールしていただき、ありがとうございます！

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = インストールの修復
repair-description = インストールを検証して修復します。見つからないファイルや破損したファイルは再ダウンロードされます。
current-installation = 現在のインストール:
location = 場所: { $path }
start-repair = 修復の開始
starting-repair = 修復を開始しています...
continue-repair-prompt = 修復を続行しますか？
repair-cancelled = 修復はキャンセルされました。
repair-complete = 修復が完了しました！

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } のアンインストール
uninstall-warning = 警告: アプリケーションをシステムから削除します。
will-be-removed = 次の項目が削除されます:
application-files = アプリケーション ファイル: { $path }
desktop-shortcuts = ショートカット（スタート メニュー/Dock とデスクトップ）
path-modifications = PATH の変更
data-not-removed = 注: データ ファイルは削除されません。
data-location = データの場所: { $path }
uninstall = アンインストール
starting-uninstall = アンインストールを開始しています...
confirm-uninstall-prompt = アンインストールしてもよろしいですか？
uninstall-cancelled = アンインストールはキャンセルされました。
removing-files = ファイルを削除しています...
uninstall-complete = { $app } はアンインストールされました。

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← 戻る
next = 次へ →
install = インストール →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = このウィザードでは、インストールの手順をご案内します。インストール オプションをカスタマイズすることも、既定値を使用することもできます。
unattended-mode = 無人モードで実行しています。既定値を使用します。
yes-no-help = y または n を入力します。Enter キーを押すと既定値になります。
number-choice-help = オプションの番号を入力します。Enter キーを押すと既定値になります。
what-to-do = 何を行いますか？
parent-dir-warning = 警告: 「{ $path }」の親フォルダーが存在しません。
create-dir-prompt = インストール中に「{ $path }」を作成しますか？

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } インストーラー
window-repair = { $app } - 修復
window-uninstall = { $app } - アンインストール
