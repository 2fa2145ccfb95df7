
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = 欢迎使用安装向导
theme = 主题：
theme-auto = 🔄 自动检测
theme-light = ☀ 浅色
theme-dark = 🌙 深色
quick-install = 快速安装
customize = 自定义...
quick-install-prompt = 是否使用默认设置进行快速安装？
read-license-button = 阅读许可协议
read-license-prompt = （或输入“l”阅读完整的许可协议文本）：
license-header = 许可协议
press-enter-to-return = 按 Enter 键返回...
press-enter-to-continue = 按 Enter 键继续...
pager-continue = -- 更多 --（按 Enter 键继续，按 q 关闭）：
intro-invalid-input = 请输入“y”或“n”，或输入“l”查看许可协议。
prompt-invalid-yes-or-no = 请输入“y”或“n”。
prompt-enter-choice = 请输入选项 [1-{ $choice }，默认={ $default }]：

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = 安装选项
install-dir = 安装文件夹：
storage-dir = 存储文件夹：
add-to-start-menu = 添加到“开始”菜单：
add-to-dock = 添加到 Dock：
add-desktop-shortcut = 在桌面上创建快捷方式：
add-to-path = 添加到 PATH：
language = 语言 🌏︎：
storage-dir-note = 注意：存储文件夹将用于存放数据库、日志和用户数据。请确保有足够的可用磁盘空间。
browse = 浏览...
options-configured = 选项已配置完成。
parent-directory-not-exists = 警告：父文件夹“{ $path }”不存在。
create-dir-during-installation = 是否在安装期间创建该文件夹？
enter-number-range = 请输入 1 到 { $max } 之间的数字。

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = 选择文件夹
file-picker-select-folder = 选择文件夹
file-picker-select-file = 选择文件
file-picker-save-file = 保存文件
file-picker-back = 后退 (Alt+B)
file-picker-forward = 前进 (Alt+F)
file-picker-up = 向上 (Alt+U)
file-picker-refresh = 刷新 (Alt+R)
file-picker-new-folder = 新建文件夹 (Alt+N)
file-picker-create = 创建 (Alt+E)
file-picker-cancel-new-folder = 取消 (Alt+A)
file-picker-more-menu = 更多选项
file-picker-show-hidden = 显示隐藏的文件 (Alt+H)
file-picker-path = 路径：
file-picker-file-name = 文件名：
file-picker-places = 位置
file-picker-home = 主文件夹
file-picker-desktop = 桌面
file-picker-documents = 文档
file-picker-downloads = 下载
file-picker-this-pc = 此电脑
file-picker-empty = （空）
file-picker-invalid-path = 无效路径：{ $path }
file-picker-folder-exists = “{ $name }”已存在
file-picker-create-folder-failed = 无法创建文件夹：{ $error }
file-picker-folder-name-empty = 文件夹名称不能为空
file-picker-ok = 确定

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = 选择组件
components-instruction = 选择要安装的组件：
complete = 完整
complete-tooltip = 选择所有可选组件，进行完整安装
minimal = 最小
minimal-tooltip = 仅选择必需组件，进行最小安装
selected-size = 已选择：{ $selected }（共 { $total }）
storage-space-note = 这些文件大小仅反映应用程序本身所需的存储空间。您自己的文档将占用额外的空间；如果不确定需要多少空间，建议至少保留 20 GB 可用空间。
required = （必需）
toggle-prompt = 输入要切换选择状态的组件编号：
option-toggle = 切换
option-continue = 继续

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = 正在安装...
overall-progress = 总体进度：{ $completed }/{ $total } 个文件
current-file = 当前文件：{ $path }
chunk-progress = 数据块 { $current }/{ $total }
installation-log = 安装日志：
starting-installation = 正在开始安装...
downloading-file = 正在下载：{ $path }（{ $chunks } 个数据块）
downloading-chunk = 正在下载数据块 { $current }/{ $total }...
using-cached-chunk = 正在使用已缓存的数据块 { $current }/{ $total }
file-installed = 已安装：{ $path }（{ $size } 字节）
retry-error = 重试 { $attempt }/{ $max }：{ $message }
error = 错误：{ $message }
retry = 重试
cancel = 取消
installation-complete-count = 安装完成：已安装 { $count } 个文件。

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = 安装完成！
install-success = 已成功安装 { $app }。
quick-install-success = { $app } 现已成功安装。
launch-after-install = 关闭后启动 { $app }
finish = 完成
summary = 摘要：
start-menu-shortcut = “开始”菜单快捷方式: { $value }
dock-shortcut = Dock 快捷方式: { $value }
desktop-shortcut = 桌面快捷方式: { $value }
added-to-path = 已添加到 PATH: { $value }
yes = 是
no = 否
launch-now-prompt = 是否立即启动 { $app }？
launching = 正在启动 { $app }...
thank-you = 感谢您安装 { $app }！

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = 修复安装
repair-description = 此操作将验证并修复您的安装。缺失或损坏的文件将重新下载。
current-installation = 当前安装：
location = 位置：{ $path }
start-repair = 开始修复
starting-repair = 正在开始修复...
continue-repair-prompt = 是否继续修复？
repair-cancelled = 修复已取消。
repair-complete = 修复完成！

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = 卸载 { $app }
uninstall-warning = 警告：此操作将从您的系统中删除该应用程序。
will-be-removed = 将删除以下内容：
application-files = 应用程序文件：{ $path }
desktop-shortcuts = 快捷方式（“开始”菜单/Dock 和桌面）
path-modifications = PATH 修改
data-not-removed = 注意：不会删除您的数据文件。
data-location = 数据位置：{ $path }
uninstall = 卸载
starting-uninstall = 正在开始卸载...
confirm-uninstall-prompt = 确定要卸载吗？
uninstall-cancelled = 卸载已取消。
removing-files = 正在删除文件...
uninstall-complete = { $app } 已卸载。

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← 上一步
next = 下一步 →
install = 安装 →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = 本向导将引导您完成安装过程。您可以自定义安装选项，也可以使用默认设置。
unattended-mode = 正在以无人值守模式运行，将使用默认值。
yes-no-help = 输入 y 或 n；按 Enter 键采用默认值。
number-choice-help = 输入选项编号；按 Enter 键采用默认值。
what-to-do = 您想执行什么操作？
parent-dir-warning = 警告：“{ $path }”的父文件夹不存在。
create-dir-prompt = 是否在安装期间创建“{ $path }”？

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } 安装程序
window-repair = { $app } - 修复
window-uninstall = { $app } - 卸载
