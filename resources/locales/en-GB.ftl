
customize = Customise...
license-header = Licence
storage-dir-note = Note: The storage directory will be used for databases, logs, and user data. Ensure sufficient disc space is available.

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = This wizard will guide you through the installation process. You can customise the installation options or use the defaults.
