// Record pictures, memoised so that typing elsewhere never touches a large image element.
import type { LucideIcon } from 'lucide-react';
import { memo } from 'react';

interface ThumbnailProps {
  src: string | null;
  alt: string;
  shape: 'circle' | 'square';
  icon: LucideIcon;
}

export const Thumbnail = memo(function Thumbnail({ src, alt, shape, icon: Icon }: ThumbnailProps) {
  return (
    <span className={`record-thumbnail ${shape}`}>
      {src ? <img src={src} alt={alt} draggable={false} decoding="async" /> : <Icon size={16} />}
    </span>
  );
});

interface PhotoBoxProps {
  src: string | null;
  alt: string;
  width: number;
  height: number;
  icon: LucideIcon;
  caption: string;
  onPick(): void;
}

export const PhotoBox = memo(function PhotoBox({ src, alt, width, height, icon: Icon, caption, onPick }: PhotoBoxProps) {
  return (
    <div className="photo-box" style={{ width, height }} role="button" tabIndex={0} title={caption}
      onClick={onPick} onKeyDown={(e) => e.key === 'Enter' && onPick()}>
      {src ? (
        <img src={src} alt={alt} draggable={false} decoding="async" />
      ) : (
        <span className="photo-box-empty">
          <Icon size={32} />
          <span>{caption}</span>
        </span>
      )}
    </div>
  );
});

// A stored picture that is not text shows as no picture.
export function pictureOf(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}
